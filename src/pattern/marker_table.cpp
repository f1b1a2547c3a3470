/*
 * Numbers markers by their place and checks that numbering; ids are compared as text, so an id
 * "01" in first place counts as misnumbered and yields 0.
 */
#include "marker_table.h"

namespace orvane {

MarkerTable number_markers(const std::vector<QPoint>& positions)
{
    MarkerTable table;
    table.reserve(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        table.push_back({std::to_string(i + 1), positions[i].x(), positions[i].y()});
    }
    return table;
}

std::optional<std::size_t> first_misnumbered_marker(const MarkerTable& table)
{
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].id != std::to_string(i + 1)) return i;
    }
    return std::nullopt;
}

}  // namespace orvane
