#include "atlas_result.h"

#include <algorithm>

namespace orvane {
namespace {

// Whether every epoch's best carries its chance count: true of every
// result of this tool's version, false of one read from a file written
// before the count existed.
bool every_best_has_its_chance(const AtlasResult& result)
{
    return std::all_of(result.epochs.begin(), result.epochs.end(),
                       [](const AtlasEpoch& epoch) { return !epoch.best || epoch.best->chance; });
}

// What the best epoch is chosen by: log10 E, or for a result without chance
// counts rms_fraction; lower is better.
double best_epoch_score(const SidecarCandidate& best, bool by_chance)
{
    return by_chance ? best.chance->log10_expected : best.fit->rms_fraction;
}

}  // namespace

const AtlasEpoch* best_epoch(const AtlasResult& result)
{
    const bool by_chance = every_best_has_its_chance(result);
    const AtlasEpoch* best = nullptr;
    for (const AtlasEpoch& epoch : result.epochs) {
        if (!epoch.best || (!by_chance && !epoch.best->fit)) continue;
        if (!best || best_epoch_score(*epoch.best, by_chance) < best_epoch_score(*best->best, by_chance)) {
            best = &epoch;
        }
    }
    return best;
}

}  // namespace orvane
