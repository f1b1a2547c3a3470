#pragma once

#include "result_sidecar.h"
#include "starmap/map.h"

#include <QImage>
#include <QString>

#include <memory>
#include <optional>

namespace orvane {

// A search result ready to be shown: its sidecar with the pattern's image
// and the map it names. The Results page and `orvane-cli render` draw from it.
struct OpenedResult {
    QString sidecar_path;  // the .json file; empty for a search not yet saved
    ResultSidecar sidecar;
    std::optional<QImage> image;  // the pattern's image, when it has one
    std::shared_ptr<const Map> map;
};

// Reads a sidecar and the pattern and map files it names (relative paths
// against the sidecar's folder), checking each file's SHA-256 against the
// sidecar. Throws Error naming the file for a sidecar that is not valid
// JSON, not an "orvane-result", of a future version or missing a key, and
// for an input that is missing, unreadable or changed since the search (an
// input that no longer reads is called changed when its bytes hash
// differently, ahead of the reader's own error).
OpenedResult open_result(const QString& sidecar_path);

}  // namespace orvane
