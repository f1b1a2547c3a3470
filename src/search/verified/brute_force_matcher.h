#pragma once

#include "verified_matcher.h"

#include <functional>

namespace orvane {

// The verified matcher's brute-force twin (VerifiedMethod::BruteForce): on
// one thread, every pair of the map, every star scanned for every marker,
// every one-to-one assignment judged, with no cap on the work.
VerifiedMatches brute_force_verified_matches(const Map& map, const MarkerTable& markers, double radius_percent,
                                             const std::function<bool()>& cancelled);

}  // namespace orvane
