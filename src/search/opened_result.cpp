#include "opened_result.h"

#include "common/error.h"
#include "common/sha256.h"
#include "pattern/pattern_file.h"
#include "sidecar_json.h"
#include "starmap/map_file.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <string>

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

std::string changed_since_search(const SidecarInput& input)
{
    return input.path + ": changed since the search (SHA-256 differs)";
}

void check_digest(const SidecarInput& input, const std::string& read_digest)
{
    if (!input.sha256.empty() && input.sha256 != read_digest) throw Error(changed_since_search(input));
}

// A reader failed on an input the search decoded: when the file's bytes now
// hash differently from the sidecar's, it was edited or replaced since, and
// the error says so first, then what the reader found. Only this failing
// path reads a file a second time.
void throw_if_changed(const QString& path, const SidecarInput& input, const Error& error)
{
    if (input.sha256.empty()) return;
    const std::optional<std::string> now = sha256_hex_of_file(path);
    if (now && *now != input.sha256) throw Error(changed_since_search(input) + ": " + error.what());
}

// Reads an input with `read(path, &digest)`, a reader that hashes the bytes
// it decodes, and checks the digest against the sidecar's.
template <typename Read>
auto read_input(const QString& path, const SidecarInput& input, Read read)
{
    std::string digest;
    auto decoded = [&] {
        try {
            return read(path, &digest);
        } catch (const Error& error) {
            throw_if_changed(path, input, error);
            throw;
        }
    }();
    check_digest(input, digest);
    return decoded;
}

// The pattern's image, read from the file the result names; none for a
// search given its markers as data (no file, no image).
std::optional<QImage> pattern_image(const QString& result_path, const SidecarInput& pattern)
{
    if (pattern.path.empty()) return std::nullopt;
    return read_input(existing_input(result_path, pattern, "pattern"), pattern, read_pattern_file).image;
}

std::shared_ptr<const Map> input_map(const QString& result_path, const SidecarInput& map)
{
    return std::make_shared<const Map>(read_input(existing_input(result_path, map, "map"), map, read_map_file));
}

}  // namespace

OpenedResult open_result(const QString& sidecar_path)
{
    OpenedResult opened{sidecar_path, read_sidecar_file(sidecar_path), {}, {}};
    const ResultSidecar& sidecar = opened.sidecar;
    if (sidecar.map.file.path.empty()) {
        throw Error(sidecar_path.toStdString() + ": names no map file (the search was given its map as data)");
    }
    opened.image = pattern_image(sidecar_path, sidecar.pattern.file);
    opened.map = input_map(sidecar_path, sidecar.map.file);
    return opened;
}

OpenedResult open_atlas_epoch(const QString& atlas_path, const AtlasResult& atlas, std::size_t epoch)
{
    if (epoch >= atlas.epochs.size() || !atlas.epochs[epoch].best) {
        throw Error(atlas_path.toStdString() + ": the epoch has no candidate to show");
    }
    const AtlasEpoch& chosen = atlas.epochs[epoch];
    SidecarInput map_file{
        (QDir(QString::fromStdString(atlas.folder)).filePath(QString::fromStdString(chosen.map))).toStdString(), {}};
    for (const AtlasMapFile& read : atlas.maps) {
        if (read.file == chosen.map) map_file.sha256 = read.sha256;
    }
    OpenedResult opened{atlas_path, {}, pattern_image(atlas_path, atlas.pattern.file), input_map(atlas_path, map_file)};
    const AtlasParameters& series = opened.map->parameters;
    opened.sidecar = ResultSidecar{
        atlas.tool,
        atlas.created,
        atlas.pattern,
        SidecarMap{map_file, chosen.ybp, series.latitude, series.mag_limit, series.neighbours, series.model},
        SidecarSettings{atlas.settings.dist_dev, atlas.settings.ang_dev, false, atlas.settings.radius_percent},
        {},
        {},
        std::vector<SidecarCandidate>{*chosen.best},
    };
    return opened;
}

}  // namespace orvane
