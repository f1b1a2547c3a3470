/*
 * Builds the scene of one candidate: the image view for ResultView::Image, the sky view for any
 * other value.
 */
#include "result_scenes.h"

namespace orvane {

std::unique_ptr<QGraphicsScene> make_result_scene(ResultView view, const OpenedResult& result,
                                                  const SidecarCandidate& candidate)
{
    return view == ResultView::Image ? make_image_scene(result, candidate) : make_sky_scene(result, candidate);
}

}  // namespace orvane
