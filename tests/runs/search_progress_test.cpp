// The progress a search reports and how it stops when asked to, on a map of
// the shipped catalogue: the counts run in order to their total, the output
// is that of a search without hooks, and a stop leaves no file behind.
#include "common/error.h"
#include "runs/astrolabe.h"
#include "search/real_inputs.h"
#include "search/search_result.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <utility>
#include <vector>

namespace orvane {
namespace {

using Count = std::pair<std::size_t, std::size_t>;

// One run of the parameterised tests. A radius_percent switches the matcher on, which doubles the
// units of work the search has to report.
struct Case {
    const char* name;
    SearchMethod method;
    unsigned threads;
    std::optional<double> radius_percent;
};

const Case kCases[] = {
    {"PlainAlone", SearchMethod::Plain, 1, std::nullopt},
    {"FastOneThreadAlone", SearchMethod::Fast, 1, std::nullopt},
    {"FastTwoThreadsWithMatcher", SearchMethod::Fast, 2, 5.0},
    {"PlainWithMatcher", SearchMethod::Plain, 2, 5.0},
};

class SearchProgress : public ::testing::TestWithParam<Case> {
protected:
    static std::shared_ptr<const Map> map() { return testing::cached_real_map(4.5, 100); }
    static MarkerTable pattern()
    {
        // The reference outlives the pointer that map() returns, so it holds only while the cache
        // keeps its own share of the map.
        const auto& m = *map();
        return testing::neighbourhood_pattern(m, testing::star_place(m, testing::kBenchmarkMasterHip), 6);
    }
    SearchSettings settings() const
    {
        SearchSettings s;
        s.method = GetParam().method;
        s.threads = GetParam().threads;
        s.radius_percent = GetParam().radius_percent;
        return s;
    }
};

TEST_P(SearchProgress, CountsRunInOrderToTheirTotalAndChangeNoOutput)
{
    const SearchResult plain = run_search(pattern(), map(), settings());
    std::vector<Count> counts;
    SearchSettings hooked = settings();
    hooked.cancelled = [] { return false; };
    // The push takes no lock, so with two threads the test also relies on the search making its
    // progress calls one at a time.
    hooked.progress = [&](std::size_t done, std::size_t total) { counts.emplace_back(done, total); };
    const SearchResult reported = run_search(pattern(), map(), hooked);

    // With the matcher the stars count twice, once as masters and once as anchors: a map of 1000
    // stars gives 1000 units without a radius and 2000 with one.
    const std::size_t units = search_units(*map(), settings());
    EXPECT_EQ(units, map()->stars.size() * (GetParam().radius_percent ? 2 : 1));
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.back(), Count(units, units));
    for (std::size_t i = 0; i < counts.size(); ++i) {
        EXPECT_EQ(counts[i].second, units) << "report " << i;
        if (i > 0) {
            // Equal neighbours are allowed; only a count that falls back is an error.
            EXPECT_LE(counts[i - 1].first, counts[i].first) << "report " << i;
        }
    }
    EXPECT_EQ(reported.records.size(), plain.records.size());
    EXPECT_EQ(reported.by_distance, plain.by_distance);
    EXPECT_EQ(reported.by_angle, plain.by_angle);
    for (const std::size_t place : plain.by_distance) EXPECT_EQ(reported.record_text(place), plain.record_text(place));
    ASSERT_EQ(reported.verified.has_value(), plain.verified.has_value());
    if (plain.verified) {
        EXPECT_EQ(reported.verified->accepted, plain.verified->accepted);
        ASSERT_EQ(reported.verified->best.size(), plain.verified->best.size());
        for (std::size_t i = 0; i < plain.verified->best.size(); ++i) {
            EXPECT_EQ(reported.verified->best[i].stars, plain.verified->best[i].stars) << "candidate " << i;
        }
    }
    // The progress hook holds `counts` by reference, so a result that kept it could call into a
    // local that is gone.
    EXPECT_FALSE(reported.settings.cancelled) << "the result keeps no hook of the run";
    EXPECT_FALSE(reported.settings.progress);
}

// A stop asked for during the masters, and (with the matcher) during the
// anchors, ends the search with Cancelled before its work is done.
TEST_P(SearchProgress, AStopDuringTheWorkEndsIt)
{
    const std::size_t masters = map()->stars.size();
    std::vector<std::size_t> stop_points = {1};
    // The second stop falls on the matcher's first unit: with 1000 masters, 1001 can be reached
    // only once all of them are counted.
    if (GetParam().radius_percent) stop_points.push_back(masters + 1);
    for (const std::size_t stop_at : stop_points) {
        // Atomic because progress may set the flag on one thread while another asks cancelled.
        std::atomic<bool> stop{false};
        std::size_t last = 0;
        SearchSettings hooked = settings();
        hooked.cancelled = [&] { return stop.load(); };
        hooked.progress = [&](std::size_t done, std::size_t) {
            last = done;
            // At or past the stop point, so a report that skips the exact count still stops the
            // run.
            if (done >= stop_at) stop = true;
        };
        EXPECT_THROW(run_search(pattern(), map(), hooked), Cancelled) << "stop at " << stop_at;
        EXPECT_LT(last, search_units(*map(), settings())) << "stop at " << stop_at;
    }
}

// The case names end up in the test names, where the test framework wants letters and digits only
// and no name twice.
INSTANTIATE_TEST_SUITE_P(Methods, SearchProgress, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A search stopped after its debug text has begun leaves neither the debug
// file nor a result file in its folder.
TEST(AstrolabeStop, AStopMidSearchLeavesNoDebugFile)
{
    for (const std::size_t stop_at : {std::size_t{1}, std::size_t{300}}) {
        testing::ScratchDir scratch;
        std::ostringstream echo;
        std::atomic<bool> stop{false};
        AstrolabeOptions options{.echo = &echo, .working_dir = scratch.path(), .date = QDate(2024, 5, 17)};
        options.threads = 2;
        options.cancelled = [&] { return stop.load(); };
        options.progress = [&](std::size_t done, std::size_t) {
            if (done >= stop_at) stop = true;
        };
        const auto map = testing::cached_real_map(4.5, 100);
        Astrolabe astrolabe(testing::neighbourhood_pattern(*map, testing::star_place(*map, 54061), 6), map, 3.9, 0.4,
                            true, options);
        // Both steps stand outside the EXPECT_THROW: the flag is still unset here, and a Cancelled
        // from either of them would fail the test.
        astrolabe.calculate_marker_distances();
        astrolabe.calculate_marker_bearings();
        EXPECT_THROW(astrolabe.calculate(), Cancelled) << "stop at " << stop_at;
        // isEmpty counts subfolders as well as files, so a leftover temporary folder would fail
        // too.
        EXPECT_TRUE(QDir(scratch.path()).isEmpty())
            << "stop at " << stop_at << ": " << QDir(scratch.path()).entryList().join(' ').toStdString();
        // The echo stream gets the same treatment as the folder: nothing reaches it from a run
        // that was stopped.
        EXPECT_EQ(echo.str(), "");
    }
}

}  // namespace
}  // namespace orvane
