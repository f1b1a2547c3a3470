/*
 * Tests every target of a master's row against every compared marker, one normalizer at a time,
 * and counts the first hit of each marker. The search and marker_entries() share one counting
 * loop, so recovered entries have the order in which the record was summed.
 */
#include "plain_match_search.h"

namespace orvane {

PlainMatchSearch::PlainMatchSearch(const MatchComparison& comparison, bool debug)
    : comparison_(comparison), counter_(comparison, debug)
{
}

void PlainMatchSearch::search_master(std::size_t master, SearchOutput& out)
{
    for (std::size_t normalizer = 0; normalizer < comparison_.map().row_size(); ++normalizer) {
        count_hits(master, normalizer, out.debug_text);
        counter_.finish(out);
    }
}

std::vector<MarkerMatch> PlainMatchSearch::marker_entries(std::size_t master, std::size_t normalizer)
{
    std::string no_debug;
    count_hits(master, normalizer, no_debug);
    return counter_.entries();
}

// Targets form the outer loop, so hits are counted by target, then marker. This order fixes the
// rounding of the sums and the debug text, and FastMatchSearch sorts its hits to reproduce it.
void PlainMatchSearch::count_hits(std::size_t master, std::size_t normalizer, std::string& debug_text)
{
    const std::size_t compared = comparison_.pattern().compared();
    counter_.begin(master, normalizer);
    for (std::size_t target = 0; target < comparison_.map().row_size(); ++target) {
        const StarValues star = comparison_.star_values(master, normalizer, target);
        for (std::size_t marker = 1; marker <= compared; ++marker) {
            const Differences differences = comparison_.differences(star, marker);
            if (comparison_.is_hit(differences) && !counter_.counted(marker)) {
                counter_.count(marker, target, differences, debug_text);
            }
        }
    }
}

}  // namespace orvane
