#include "search_pattern.h"

#include "common/error.h"

namespace orvane {

SearchPattern SearchPattern::from_tables(const MarkerValues& normd_markers, const MarkerValues& norma_markers)
{
    if (normd_markers.empty()) throw Error("the search needs the pattern geometry: no normalised markers");
    if (normd_markers.size() != norma_markers.size()) {
        throw Error("the search needs the pattern geometry: the bearings do not match the distances");
    }
    SearchPattern pattern;
    for (std::size_t i = 0; i < normd_markers.size(); ++i) {
        if (normd_markers[i].id != norma_markers[i].id) {
            throw Error("the search needs the pattern geometry: the bearings do not match the distances");
        }
        pattern.ids.push_back(normd_markers[i].id);
        pattern.distances.push_back(normd_markers[i].value);
        pattern.angles.push_back(norma_markers[i].value);
    }
    return pattern;
}

}  // namespace orvane
