#pragma once

#include "search/opened_result.h"
#include "views/result_scenes.h"

#include <QSize>

#include <optional>
#include <string>

namespace orvane::cli {

// What `orvane-cli render` was asked to draw.
struct RenderRequest {
    std::string ranking = "distance";  // "distance" or "angle"
    int candidate = 1;                 // 1-based place in the ranking
    ResultView view = ResultView::Image;
    std::string out;            // a .png or .svg file
    std::optional<QSize> size;  // default: the scene's own size
};

// Draws the requested view of an opened result to request.out. Throws Error
// naming `result_name` (the sidecar) for a candidate beyond the ranking, and
// naming the output file when it cannot be written. Needs a QApplication.
void render_result(const OpenedResult& result, const std::string& result_name, const RenderRequest& request);

}  // namespace orvane::cli
