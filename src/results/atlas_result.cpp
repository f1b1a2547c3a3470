#include "atlas_result.h"

#include <algorithm>

namespace orvane {

bool bests_have_chance_counts(const AtlasResult& result)
{
    return std::all_of(result.epochs.begin(), result.epochs.end(),
                       [](const AtlasEpoch& epoch) { return !epoch.best || epoch.best->chance; });
}

std::optional<double> best_epoch_score(const AtlasEpoch& epoch, bool by_chance)
{
    if (!epoch.best) return std::nullopt;
    if (by_chance) return epoch.best->chance ? std::optional(epoch.best->chance->log10_expected) : std::nullopt;
    return epoch.best->fit ? std::optional(epoch.best->fit->rms_fraction) : std::nullopt;
}

const AtlasEpoch* best_epoch(const AtlasResult& result)
{
    const bool by_chance = bests_have_chance_counts(result);
    const AtlasEpoch* best = nullptr;
    std::optional<double> least;
    for (const AtlasEpoch& epoch : result.epochs) {
        const std::optional<double> score = best_epoch_score(epoch, by_chance);
        if (score && (!least || *score < *least)) {
            best = &epoch;
            least = score;
        }
    }
    return best;
}

}  // namespace orvane
