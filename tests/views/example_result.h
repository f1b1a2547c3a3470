#pragma once

#include "pattern/pattern_file.h"
#include "results/opened_result.h"
#include "results/result_sidecar.h"
#include "search/real_inputs.h"
#include "search/search_result.h"

#include <QString>

namespace orvane::testing {

inline QString example_pattern_path()
{
    return QStringLiteral(ORVANE_SOURCE_DIR "/examples/big-dipper.ptn");
}

// The shipped example searched as the README's first search runs it (angle
// tolerance 1) on a real map, opened as the Results page holds it: its
// sidecar, the pattern's image and the map.
inline OpenedResult example_result(std::shared_ptr<const Map> map)
{
    const QString path = example_pattern_path();
    const PatternFile pattern = read_pattern_file(path);
    const SearchResult result = run_search(pattern.markers(path), map, {.ang_dev = 1});
    SearchInputs inputs;
    inputs.pattern.path = path.toStdString();
    if (pattern.image) inputs.image = ImageSize{pattern.image->width(), pattern.image->height()};
    return {QString(), sidecar_of(result, inputs, "2026-12-16T00:00:00Z"), pattern.image, std::move(map)};
}

inline OpenedResult example_result(double magnitude, int neighbours)
{
    return example_result(real_map(magnitude, neighbours));
}

// example_result(4.5, 100), searched once for the whole test program.
inline const OpenedResult& bright_example()
{
    static const OpenedResult result = example_result(4.5, 100);
    return result;
}

// The example's result on the magnitude 4.5, 100-neighbour map (where it
// ranks first) shown over another map of the same epoch and latitude: the
// Big Dipper among that map's stars. (On the magnitude 6.5, 100-neighbour
// map the search cannot find it: Megrez's 100 nearest stars reach only
// about 12 degrees, short of Dubhe and Alkaid.)
inline OpenedResult example_over(std::shared_ptr<const Map> shown)
{
    OpenedResult result = bright_example();
    result.sidecar.map.mag_limit = shown->parameters.mag_limit;
    result.sidecar.map.neighbours = shown->parameters.neighbours;
    result.map = std::move(shown);
    return result;
}

}  // namespace orvane::testing
