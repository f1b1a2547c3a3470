#include "candidate_group.h"

namespace orvane {

CandidateGroup matched_group(const SidecarCandidate& candidate)
{
    CandidateGroup group;
    for (const SidecarStar& star : candidate.stars) {
        if (!star.hip) continue;
        group.stars.push_back(&star);
        group.sky.push_back({star.ra_epoch, star.de_epoch});
        group.markers.push_back({double(star.x), double(star.y)});
    }
    return group;
}

}  // namespace orvane
