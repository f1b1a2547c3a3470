#pragma once

#include "search/opened_result.h"

#include <QGraphicsScene>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

namespace orvane {

enum class ResultView { Image, Sky };

// The image view of one candidate: the pattern's image (or a plain
// background), its markers, the matched stars drawn through the fitted
// similarity with their labels, a line from each marker to its star, and
// the other stars of the map that fall on the image, faintly.
std::unique_ptr<QGraphicsScene> make_image_scene(const OpenedResult& result, const SidecarCandidate& candidate);

// The sky view of one candidate: the map's stars around the group at the
// epoch, north up and east to the left, sized by magnitude, with a grid of
// right ascension and declination, named stars labelled, the matched stars
// highlighted and joined in marker order, the epoch and latitude in a corner.
std::unique_ptr<QGraphicsScene> make_sky_scene(const OpenedResult& result, const SidecarCandidate& candidate);

std::unique_ptr<QGraphicsScene> make_result_scene(ResultView view, const OpenedResult& result,
                                                  const SidecarCandidate& candidate);

// Writes the scene as PNG or SVG, chosen by the path's suffix (".png",
// ".svg"), `size` pixels (default: the scene's own size). Throws Error
// naming the file when it cannot be written or the suffix is neither.
void export_scene(QGraphicsScene& scene, const QString& path, std::optional<QSize> size = {});

}  // namespace orvane
