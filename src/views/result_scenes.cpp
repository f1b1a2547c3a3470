#include "result_scenes.h"

#include "common/error.h"

namespace orvane {

// Placeholder scenes: the markers only, until the views are drawn.
std::unique_ptr<QGraphicsScene> make_image_scene(const OpenedResult& result, const SidecarCandidate&)
{
    auto scene = std::make_unique<QGraphicsScene>();
    for (const MarkerRecord& marker : result.sidecar.pattern.markers)
        scene->addEllipse(marker.x - 3, marker.y - 3, 6, 6);
    return scene;
}

std::unique_ptr<QGraphicsScene> make_sky_scene(const OpenedResult& result, const SidecarCandidate& candidate)
{
    return make_image_scene(result, candidate);
}

std::unique_ptr<QGraphicsScene> make_result_scene(ResultView view, const OpenedResult& result,
                                                  const SidecarCandidate& candidate)
{
    return view == ResultView::Image ? make_image_scene(result, candidate) : make_sky_scene(result, candidate);
}

void export_scene(QGraphicsScene&, const QString& path, std::optional<QSize>)
{
    throw Error(path.toStdString() + ": exporting views is not built yet");
}

}  // namespace orvane
