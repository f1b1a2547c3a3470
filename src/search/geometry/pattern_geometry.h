#pragma once

#include "pattern/marker_table.h"

#include <string>
#include <vector>

namespace orvane {

// One entry of a normalised marker table: a marker id and its value.
struct MarkerValue {
    std::string id;
    double value = 0;

    friend bool operator==(const MarkerValue&, const MarkerValue&) = default;
};

// An insertion-ordered table from marker id to a value.
using MarkerValues = std::vector<MarkerValue>;

// Refuses a marker table the search cannot use: ids other than "1" to "N"
// in order, or fewer than two markers on different pixels (no normalizer
// marker). Throws Error with a message a user can read.
void check_search_markers(const MarkerTable& markers);

// The table reflected left to right about the vertical line through the
// middle of its markers' bounding box: x -> min_x + max_x - x, ids and y
// kept. The reflected markers keep the original's bounding box, so their
// coordinates stay integers in the range the original's are. (Any other
// vertical axis would give the same fits up to a translation, which a
// similarity fit absorbs: the fits' scale, turn and residuals do not
// depend on the choice.)
MarkerTable mirrored_markers(const MarkerTable& markers);

// The screen bearing of a marker dx, dy pixels from marker 1 (x to the
// right, y downwards): degrees clockwise from straight up, in [0, 360] for
// integer offsets; 180 for a marker on marker 1's own pixel.
double screen_bearing(double dx, double dy);

// `normd_markers`: every marker not on marker 1's pixel, by ascending
// distance from marker 1 (equal distances in table order), with its
// distance in units of the first, smallest, distance. Expects a table that
// passed check_search_markers.
MarkerValues normalised_marker_distances(const MarkerTable& markers);

// `norma_markers`: for each key of `normd_markers`, in that order, the
// screen bearing of the normalizer marker (the first key) minus the
// marker's, wrapped once into [-180, 180]; 0.0 for the normalizer marker.
MarkerValues normalised_marker_bearings(const MarkerTable& markers, const MarkerValues& normd_markers);

}  // namespace orvane
