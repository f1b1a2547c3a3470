#pragma once

#include "pattern/marker_table.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// The chance test's null model in words, as result files record it.
inline constexpr std::string_view null_model =
    "as many markers as the pattern, at whole pixels, each uniform among the pixels in the smallest disc about the "
    "pattern's centroid that holds all its markers; a draw whose closest pair is nearer than half the pattern's "
    "closest pair is drawn again";

// The most draws one trial may take before the test stops with an error.
inline constexpr std::size_t max_draws_per_trial = 100'000;

// The disc the null model draws in: centred on the centroid of the markers,
// with the distance of the farthest marker from it as its radius, in canvas
// pixels. A pixel (x, y) is in the disc when (x - cx)^2 + (y - cy)^2 <=
// radius_squared, evaluated in doubles as written (strict floating point,
// so the same on every machine); every marker of the pattern is in it.
struct PatternDisc {
    double cx = 0.0;
    double cy = 0.0;
    double radius_squared = 0.0;

    bool holds(std::int64_t x, std::int64_t y) const;
};

// The disc of a table of at least one marker.
PatternDisc enclosing_disc(const MarkerTable& markers);

// The squared distance in pixels of the closest two markers (0 for markers
// on one pixel). Exact while coordinates differ by less than 2^26.
double closest_pair_squared(const MarkerTable& markers);

// Random pattern `trial` of the chance test seeded with `seed` for the
// pattern `real` (at least 3 markers), drawn from the trial's own
// SplitMix64 stream (SplitMix64::for_trial) as `null_model` states:
// - each marker is uniform among the whole pixels of enclosing_disc(real):
//   x and y uniform on the disc's bounding box of whole pixels, drawn again
//   until the pixel is in the disc, so every pixel of the disc is equally
//   likely, and markers are independent;
// - a draw of the whole pattern is rejected as soon as a marker lies
//   nearer to an earlier one than half the real pattern's closest pair
//   (kept: 4 d^2 >= closest_pair_squared(real)), and the pattern is drawn
//   again from marker 1. Stopping early gives the same law as drawing all
//   markers and then testing: both keep exactly the draws whose pairs all
//   pass.
// The markers are numbered "1" to "N" in draw order, as number_markers
// does. Throws Error naming `pattern_name` when `real` has fewer than 3
// markers, or when the trial has drawn max_draws_per_trial patterns
// without keeping one.
MarkerTable random_pattern(const MarkerTable& real, std::uint64_t seed, std::size_t trial,
                           const std::string& pattern_name);

}  // namespace orvane
