#pragma once

#include "results/result_sidecar.h"
#include "search/geometry/candidate_fit.h"

#include <vector>

namespace orvane {

// The markers of a candidate that found a star, in marker order: the stars,
// their positions at the epoch and their markers on the canvas, as the
// search fitted them.
struct CandidateGroup {
    std::vector<const SidecarStar*> stars;
    std::vector<SkyPosition> sky;      // degrees at the map's epoch
    std::vector<CanvasPoint> markers;  // canvas pixels
};

CandidateGroup matched_group(const SidecarCandidate& candidate);

}  // namespace orvane
