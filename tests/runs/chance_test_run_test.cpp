// The chance test's run: each trial searched as the real pattern is, the
// same bests whatever the threads, the statistics taken over every map,
// the known answer of a map on which nothing can match, progress and stop.
#include "runs/chance_test_run.h"

#include "chance/null_model.h"
#include "common/error.h"
#include "pattern/pattern_file.h"
#include "runs/astrolabe.h"
#include "runs/atlas_search.h"
#include "search/real_inputs.h"
#include "starmap/atlas.h"
#include "starmap/map_file.h"
#include "support/small_sky.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvane {
namespace {

constexpr double kNone = std::numeric_limits<double>::infinity();
const std::string kName = "dipper.ptn";

std::shared_ptr<const Map> present_map()
{
    static const auto map = testing::real_map(4.5, 100);
    return map;
}

MarkerTable dipper_markers()
{
    const Map& map = *present_map();
    return testing::neighbourhood_pattern(map, testing::star_place(map, testing::kBenchmarkMasterHip), 7);
}

VerifiedSettings on_threads(unsigned threads)
{
    return {.radius_percent = kDefaultMatchRadiusPercent, .threads = threads};
}

TEST(ChanceTestRun, EachTrialIsItsRandomPatternSearchedAsThePatternIs)
{
    const MarkerTable real = dipper_markers();
    const ChanceTestRecord test = run_chance_test(real, kName, {present_map()}, on_threads(2), {6, 11});
    ASSERT_EQ(test.trial_bests.size(), 6u);
    EXPECT_EQ(test.seed, 11u);
    EXPECT_EQ(test.null_model, null_model);
    EXPECT_EQ(test.observed_log10_expected,
              best_log10_expected(find_verified_matches(*present_map(), real, on_threads(1))));
    for (std::size_t i = 0; i < test.trial_bests.size(); ++i) {
        SCOPED_TRACE(i);
        const MarkerTable trial = random_pattern(real, 11, i, kName);
        EXPECT_EQ(test.trial_bests[i], best_log10_expected(find_verified_matches(*present_map(), trial, {})));
    }
    EXPECT_EQ(test, chance_test_record(test.observed_log10_expected, 11, test.trial_bests));
}

// The same seed gives the same record, byte for byte, on one thread and
// on four; another seed other trials.
TEST(ChanceTestRun, IsTheSameWhateverTheThreads)
{
    const MarkerTable real = dipper_markers();
    const ChanceTestRecord one = run_chance_test(real, kName, {present_map()}, on_threads(1), {12, 3});
    const ChanceTestRecord four = run_chance_test(real, kName, {present_map()}, on_threads(4), {12, 3});
    EXPECT_EQ(one, four);
    EXPECT_LT(one.without_candidate, one.trials) << "some trial has a candidate, so the bests say something";
    EXPECT_NE(run_chance_test(real, kName, {present_map()}, on_threads(4), {12, 4}).trial_bests, one.trial_bests);
}

// Seven markers on a map of six stars: neither the pattern nor any trial
// can have a candidate, and every trial is at least as good as +infinity.
TEST(ChanceTestRun, NothingMatchingAnywhereGivesPOne)
{
    const auto sky = std::make_shared<const Map>(testing::small_sky_map());
    const MarkerTable seven =
        number_markers({{0, 0}, {90, 10}, {200, 40}, {150, 160}, {30, 220}, {260, 250}, {120, 90}});
    const ChanceTestRecord test = run_chance_test(seven, kName, {sky}, on_threads(2), {5, 0});
    EXPECT_EQ(test.observed_log10_expected, kNone);
    EXPECT_EQ(test.trial_bests, std::vector<double>(5, kNone));
    EXPECT_EQ(test.at_least_as_good, 5u);
    EXPECT_EQ(test.without_candidate, 5u);
    EXPECT_EQ(test.p_value, 1.0);
    EXPECT_EQ(test.p_interval_95.upper, 1.0);
}

// Over several maps each statistic is the least over the maps; a given
// observed statistic is taken as it is.
TEST(ChanceTestRun, TakesTheLeastOverTheMaps)
{
    const MarkerTable real = dipper_markers();
    const auto past = testing::real_map(4.5, 100, 20000);
    const ChanceTestRecord now = run_chance_test(real, kName, {present_map()}, on_threads(2), {6, 5});
    const ChanceTestRecord then = run_chance_test(real, kName, {past}, on_threads(2), {6, 5});
    const ChanceTestRecord both = run_chance_test(real, kName, {present_map(), past}, on_threads(2), {6, 5});
    EXPECT_EQ(both.observed_log10_expected, std::min(now.observed_log10_expected, then.observed_log10_expected));
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(both.trial_bests[i], std::min(now.trial_bests[i], then.trial_bests[i])) << i;
    }
    EXPECT_EQ(run_chance_test(real, kName, {present_map()}, on_threads(2), {6, 5}, -100.0).observed_log10_expected,
              -100.0);
}

// The atlas search's test is the one run_chance_test gives over the maps it read.
TEST(ChanceTestRun, TheAtlasSearchTakesItsStatisticsOverAllEpochs)
{
    QTemporaryDir folder;
    const std::vector<int> epochs = {0, 20000};
    std::vector<std::shared_ptr<const Map>> maps;
    for (const int ybp : epochs) {
        maps.push_back(testing::real_map(4.5, 100, ybp));
        write_map_file(*maps.back(), QDir(folder.path()).filePath(map_file_name_for(ybp, false)));
    }
    const SidecarPattern pattern{{kName, "0123"}, dipper_markers(), std::nullopt};
    const AtlasResult result = run_atlas_search(pattern, folder.path(), {}, {.threads = 2}, {4, 9});
    ASSERT_TRUE(result.chance_test);
    EXPECT_EQ(*result.chance_test, run_chance_test(pattern.markers, kName, maps, on_threads(1), {4, 9}));
    EXPECT_FALSE(run_atlas_search(pattern, folder.path(), {}, {.threads = 2}).chance_test) << "none without trials";
}

TEST(ChanceTestRun, CountsTheTrialsOfEveryMapAndStops)
{
    const MarkerTable real = dipper_markers();
    std::vector<std::pair<std::size_t, std::size_t>> told;
    run_chance_test(real, kName, {present_map(), present_map()}, on_threads(2), {3, 0}, std::nullopt,
                    [&told](std::size_t done, std::size_t total) { told.emplace_back(done, total); });
    const std::vector<std::pair<std::size_t, std::size_t>> expected = {{1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}};
    EXPECT_EQ(told, expected);

    VerifiedSettings stopped = on_threads(2);
    stopped.cancelled = [] { return true; };
    EXPECT_THROW(run_chance_test(real, kName, {present_map()}, stopped, {3, 0}), Cancelled);
}

// A search stopped during its chance test writes nothing, not even the
// debug.txt its search had finished; one that runs to the end records the
// test in its sidecar.
TEST(ChanceTestRun, AStopDuringTheSearchsTrialsLeavesNoFile)
{
    QTemporaryDir folder;
    bool trials_begun = false;
    AstrolabeOptions options;
    options.working_dir = folder.path();
    options.chance = {7, 0};
    options.cancelled = [&trials_begun] { return trials_begun; };
    options.progress = [&trials_begun](std::size_t, std::size_t total) { trials_begun |= total == 7; };
    Astrolabe stopped(dipper_markers(), present_map(), kDefaultDistanceTolerance, kDefaultAngleTolerance, true,
                      options);
    stopped.calculate_marker_distances();
    stopped.calculate_marker_bearings();
    EXPECT_THROW(stopped.calculate(), Cancelled);
    EXPECT_TRUE(trials_begun);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());

    options.cancelled = {};
    options.progress = {};
    Astrolabe finished(dipper_markers(), present_map(), kDefaultDistanceTolerance, kDefaultAngleTolerance, false,
                       options);
    finished.calculate_marker_distances();
    finished.calculate_marker_bearings();
    finished.calculate();
    ASSERT_TRUE(finished.sidecar && finished.sidecar->chance_test);
    EXPECT_EQ(finished.sidecar->chance_test->trials, 7u);
    EXPECT_EQ(finished.sidecar->chance_test->observed_log10_expected, best_log10_expected(*finished.result->verified));
}

// The README's example, the Big Dipper at the present epoch on the default
// magnitude 4.5 map at the default radius, against 500 random patterns of
// its null: so few fit as well that p is at most 0.01 (at most 4 of them).
TEST(ChanceTestRun, TheShippedExampleIsNoChanceMatch)
{
    const QString path = QStringLiteral(ORVANE_SOURCE_DIR "/examples/big-dipper.ptn");
    const MarkerTable example = read_pattern_file(path).markers(path);
    const ChanceTestRecord record =
        run_chance_test(example, "big-dipper.ptn", {present_map()}, on_threads(0), {500, 0});
    EXPECT_LE(record.at_least_as_good, 4u);
    EXPECT_LE(record.p_value, 0.01);
}

TEST(ChanceTestRun, RefusesAPatternTheNullCannotDrawBeforeSearching)
{
    VerifiedSettings settings = on_threads(2);
    bool searched = false;
    settings.cancelled = [&searched] { return searched = true, false; };
    try {
        run_chance_test(number_markers({{0, 0}, {5, 5}}), kName, {present_map()}, settings, {3, 0});
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find(kName), std::string::npos) << error.what();
    }
    EXPECT_FALSE(searched);
}

}  // namespace
}  // namespace orvane
