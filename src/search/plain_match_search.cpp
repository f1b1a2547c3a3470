#include "plain_match_search.h"

namespace orvane {

PlainMatchSearch::PlainMatchSearch(const MatchComparison& comparison, bool debug)
    : comparison_(comparison), counter_(comparison, debug)
{
}

void PlainMatchSearch::search_master(std::size_t master, SearchOutput& out)
{
    const std::size_t row_size = comparison_.map().row_size();
    const std::size_t compared = comparison_.pattern().compared();
    for (std::size_t normalizer = 0; normalizer < row_size; ++normalizer) {
        counter_.begin(master, normalizer);
        for (std::size_t target = 0; target < row_size; ++target) {
            const StarValues star = comparison_.star_values(master, normalizer, target);
            for (std::size_t marker = 1; marker <= compared; ++marker) {
                const Differences differences = comparison_.differences(star, marker);
                if (comparison_.is_hit(differences) && !counter_.counted(marker)) {
                    counter_.count(marker, target, differences, out.debug_text);
                }
            }
        }
        counter_.finish(out);
    }
}

}  // namespace orvane
