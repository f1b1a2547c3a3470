#include "match_search.h"

#include "fast_match_search.h"
#include "ordered_parallel.h"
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

void keep(std::vector<MatchRecord>& matches, SearchOutput& out,
          const std::function<void(const std::string&)>& write_debug)
{
    if (!out.debug_text.empty()) write_debug(out.debug_text);
    std::move(out.records.begin(), out.records.end(), std::back_inserter(matches));
}

std::vector<MatchRecord> plain_search(const MatchComparison& comparison, bool debug,
                                      const std::function<void(const std::string&)>& write_debug)
{
    std::vector<MatchRecord> matches;
    PlainMatchSearch search(comparison, debug);
    for (std::size_t master = 0; master < comparison.map().stars.size(); ++master) {
        SearchOutput out;
        search.search_master(master, out);
        keep(matches, out, write_debug);
    }
    return matches;
}

std::vector<MatchRecord> fast_search(const MatchComparison& comparison, const SearchSettings& settings,
                                     const std::function<void(const std::string&)>& write_debug)
{
    const std::size_t masters = comparison.map().stars.size();
    const std::size_t chunk = std::max<std::size_t>(1, kPairsPerChunk / std::max<std::size_t>(1, comparison.map().row_size()));
    const std::size_t chunks = (masters + chunk - 1) / chunk;
    const unsigned threads =
        settings.threads != 0 ? settings.threads : std::max(1u, std::thread::hardware_concurrency());

    std::vector<MatchRecord> matches;
    ordered_parallel_for<SearchOutput>(
        chunks, threads, kChunksAheadPerThread * threads,
        [&](std::size_t index) {
            FastMatchSearch search(comparison, settings.debug);
            SearchOutput out;
            for (std::size_t master = index * chunk; master < std::min(masters, (index + 1) * chunk); ++master) {
                search.search_master(master, out);
            }
            return out;
        },
        [&](std::size_t, SearchOutput&& out) { keep(matches, out, write_debug); });
    return matches;
}

}  // namespace

std::vector<MatchRecord> find_matches(const Map& map, const SearchPattern& pattern, const SearchSettings& settings,
                                      const std::function<void(const std::string&)>& write_debug)
{
    const MatchComparison comparison(map, pattern, settings.dist_dev, settings.ang_dev);
    return settings.method == SearchMethod::Plain ? plain_search(comparison, settings.debug, write_debug)
                                                  : fast_search(comparison, settings, write_debug);
}

}  // namespace orvane
