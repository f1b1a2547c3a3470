#include "opened_result.h"

#include "common/error.h"
#include "pattern/pattern_file.h"
#include "sidecar_json.h"
#include "starmap/map_file.h"

#include <QDir>
#include <QFileInfo>

namespace orvane {
namespace {

// An input's path as the sidecar gives it, relative paths against the
// sidecar's folder (where the search wrote it).
QString resolved(const QString& sidecar_path, const std::string& input_path)
{
    return QFileInfo(sidecar_path).absoluteDir().filePath(QString::fromStdString(input_path));
}

// The path to read `what` from; Error naming the sidecar and the path tried
// when nothing is there.
QString existing_input(const QString& sidecar_path, const SidecarInput& input, const char* what)
{
    const QString path = resolved(sidecar_path, input.path);
    if (!QFileInfo(path).isFile()) {
        throw Error(sidecar_path.toStdString() + ": the " + what + " file is missing: " + path.toStdString());
    }
    return path;
}

void check_digest(const SidecarInput& input, const std::string& read_digest)
{
    if (!input.sha256.empty() && input.sha256 != read_digest) {
        throw Error(input.path + ": changed since the search (SHA-256 differs)");
    }
}

}  // namespace

OpenedResult open_result(const QString& sidecar_path)
{
    OpenedResult opened{sidecar_path, read_sidecar_file(sidecar_path), {}, {}};
    const ResultSidecar& sidecar = opened.sidecar;
    if (sidecar.map.file.path.empty()) {
        throw Error(sidecar_path.toStdString() + ": names no map file (the search was given its map as data)");
    }
    std::string digest;
    // A search given its markers as data names no pattern file: the markers
    // are in the sidecar, and there is no image.
    if (!sidecar.pattern.file.path.empty()) {
        PatternFile pattern = read_pattern_file(existing_input(sidecar_path, sidecar.pattern.file, "pattern"), &digest);
        check_digest(sidecar.pattern.file, digest);
        opened.image = std::move(pattern.image);
    }
    opened.map =
        std::make_shared<const Map>(read_map_file(existing_input(sidecar_path, sidecar.map.file, "map"), &digest));
    check_digest(sidecar.map.file, digest);
    return opened;
}

}  // namespace orvane
