/*
 * Runs the search over the masters of a map, either one by one or in chunks spread over threads,
 * and returns the complete records in master order. Both ways hand each finished output to one
 * collector, which writes debug text at once and holds the records until they are joined at the
 * end. Cancellation is polled before a piece of work, and progress is reported after the piece has
 * been collected.
 */
#include "match_search.h"

#include "common/error.h"
#include "common/ordered_parallel.h"
#include "fast_match_search.h"
#include "plain_match_search.h"

#include <algorithm>
#include <thread>

namespace orvane {
namespace {

// Work is handed out in chunks of masters of about this many master and
// normalizer pairs, so that the hand-over costs little beside the search.
constexpr std::size_t kPairsPerChunk = 4096;
// Chunks finished ahead of the one being written, per thread.
constexpr std::size_t kChunksAheadPerThread = 4;

// Collects the complete records piece by piece and joins them once, so
// that a search with many complete records moves each record once.
class RecordCollector {
public:
    explicit RecordCollector(const std::function<void(const std::string&)>& write_debug) : write_debug_(write_debug) {}

    // Moves the records out of `out`. The order of the calls becomes the order of the joined list
    // and of the debug text, so outputs must arrive in master order.
    void keep(SearchOutput& out)
    {
        if (!out.debug_text.empty()) write_debug_(out.debug_text);
        if (!out.records.empty()) pieces_.push_back(std::move(out.records));
    }

    std::vector<MatchRecord> join()
    {
        std::size_t total = 0;
        for (const auto& piece : pieces_) total += piece.size();
        std::vector<MatchRecord> matches;
        matches.reserve(total);
        for (auto& piece : pieces_) {
            std::move(piece.begin(), piece.end(), std::back_inserter(matches));
            piece = {};
        }
        return matches;
    }

private:
    // A reference only: the callback must outlive the collector.
    const std::function<void(const std::string&)>& write_debug_;
    std::vector<std::vector<MatchRecord>> pieces_;
};

void stop_if_cancelled(const SearchSettings& settings)
{
    // The callback is optional, and calling an empty std::function would throw
    // std::bad_function_call.
    if (settings.cancelled && settings.cancelled()) throw Cancelled("the search was stopped");
}

void report_masters(const SearchSettings& settings, std::size_t done, std::size_t units)
{
    if (settings.progress) settings.progress(done, units);
}

std::vector<MatchRecord> plain_search(const MatchComparison& comparison, const SearchSettings& settings,
                                      const std::function<void(const std::string&)>& write_debug)
{
    RecordCollector collector(write_debug);
    PlainMatchSearch search(comparison, settings.debug);
    const std::size_t masters = comparison.map().stars.size();
    const std::size_t units = search_units(comparison.map(), settings);
    for (std::size_t master = 0; master < masters; ++master) {
        stop_if_cancelled(settings);
        SearchOutput out;
        search.search_master(master, out);
        collector.keep(out);
        report_masters(settings, master + 1, units);
    }
    return collector.join();
}

std::vector<MatchRecord> fast_search(const MatchComparison& comparison, const SearchSettings& settings,
                                     const std::function<void(const std::string&)>& write_debug)
{
    const std::size_t masters = comparison.map().stars.size();
    // With rows of 100 neighbours a chunk is 4096 / 100 = 40 masters. The inner maximum avoids a
    // division by zero for empty rows; the outer one keeps a chunk at one master when a row is
    // longer than 4096.
    const std::size_t chunk =
        std::max<std::size_t>(1, kPairsPerChunk / std::max<std::size_t>(1, comparison.map().row_size()));
    // Rounded up, so a remainder gets its own chunk: 1001 masters in chunks of 40 give 1040 / 40 =
    // 26 chunks, the last holding one master.
    const std::size_t chunks = (masters + chunk - 1) / chunk;
    // hardware_concurrency() may return 0 when the number is not known, hence the minimum of one
    // thread.
    const unsigned threads =
        settings.threads != 0 ? settings.threads : std::max(1u, std::thread::hardware_concurrency());

    const std::size_t units = search_units(comparison.map(), settings);
    RecordCollector collector(write_debug);
    ordered_parallel_for<SearchOutput>(
        chunks, threads, kChunksAheadPerThread * threads,
        [&](std::size_t index) {
            stop_if_cancelled(settings);
            // A searcher keeps scratch state between calls, so each chunk builds its own instead
            // of sharing one across threads.
            FastMatchSearch search(comparison, settings.debug);
            SearchOutput out;
            for (std::size_t master = index * chunk; master < std::min(masters, (index + 1) * chunk); ++master) {
                search.search_master(master, out);
            }
            return out;
        },
        [&](std::size_t index, SearchOutput&& out) {
            // The collector has no lock. It is touched only in this second callback, which must
            // see the chunks in index order for the output to equal the plain method's.
            collector.keep(out);
            report_masters(settings, std::min(masters, (index + 1) * chunk), units);
        });
    return collector.join();
}

}  // namespace

std::size_t search_units(const Map& map, const SearchSettings& settings)
{
    // The optional is tested for presence, so a radius of 0 still counts as a pass. For 1000
    // masters with a radius and the mirror image the total is 3000, of which find_matches()
    // reports the first 1000.
    const std::size_t verified_passes = settings.radius_percent ? (settings.mirror ? 2 : 1) : 0;
    return map.stars.size() * (1 + verified_passes);
}

std::vector<MatchRecord> find_matches(const Map& map, const SearchPattern& pattern, const SearchSettings& settings,
                                      const std::function<void(const std::string&)>& write_debug)
{
    const MatchComparison comparison(map, pattern, settings.dist_dev, settings.ang_dev);
    return settings.method == SearchMethod::Plain ? plain_search(comparison, settings, write_debug)
                                                  : fast_search(comparison, settings, write_debug);
}

}  // namespace orvane
