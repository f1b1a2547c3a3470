#include "atlas_result.h"

namespace orvane {

const AtlasEpoch* best_epoch(const AtlasResult& result)
{
    const AtlasEpoch* best = nullptr;
    for (const AtlasEpoch& epoch : result.epochs) {
        if (epoch.best && epoch.best->fit && (!best || epoch.best->fit->rms_fraction < best->best->fit->rms_fraction)) {
            best = &epoch;
        }
    }
    return best;
}

}  // namespace orvane
