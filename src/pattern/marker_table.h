#pragma once

#include <QPoint>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// One marker of a pattern: its id and its centre on the pattern canvas in
// pixels, x to the right and y downwards from the canvas's top-left corner.
struct MarkerRecord {
    std::string id;
    int x = 0;
    int y = 0;

    friend bool operator==(const MarkerRecord&, const MarkerRecord&) = default;
};

// The marker table of a pattern file and of the search: markers in table
// order. Tables written to pattern files carry the ids "1", "2", ... "N" in
// this order; marker "1" is the pattern's anchor.
using MarkerTable = std::vector<MarkerRecord>;

// The table of the given canvas positions, in order, with the ids "1" to "N".
MarkerTable number_markers(const std::vector<QPoint>& positions);

// The place (0-based) of the first marker whose id is not its place plus
// one in decimal, or nothing when the ids run "1" to "N" in order.
std::optional<std::size_t> first_misnumbered_marker(const MarkerTable& table);

}  // namespace orvane
