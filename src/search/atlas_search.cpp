#include "atlas_search.h"

#include "common/error.h"
#include "match_search.h"
#include "pattern_geometry.h"
#include "starmap/map_file.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <future>
#include <memory>

namespace orvane {
namespace {

std::string series_text(const AtlasParameters& series)
{
    return "latitude " + std::to_string(series.latitude) + ", magnitude " +
           QString::number(series.mag_limit, 'g', 6).toStdString() + ", " + std::to_string(series.neighbours) +
           " neighbours" +
           (series.model == PositionModel::Classic ? ""
                                                   : ", " + std::string(position_model_name(series.model)) + " model");
}

struct ListedMap {
    std::string file;
    int ybp = 0;
};

void stop_if_cancelled(const AtlasSearchHooks& hooks)
{
    if (hooks.cancelled && hooks.cancelled()) throw Cancelled("the atlas search was stopped; nothing was written");
}

// A map read on the reading thread, or why it could not be.
struct ReadMap {
    std::shared_ptr<const Map> map;
    std::string sha256;
    std::string failure;
};

ReadMap read_map(const QString& path)
{
    ReadMap read;
    try {
        read.map = std::make_shared<const Map>(read_map_file(path, &read.sha256));
    } catch (const Error& error) {
        read.failure = error.what();
    } catch (const std::bad_alloc&) {
        read.failure = path.toStdString() + ": not enough memory to read the map";
    }
    return read;
}

SearchPattern geometry_of(const MarkerTable& markers)
{
    const MarkerValues distances = normalised_marker_distances(markers);
    return SearchPattern::from_tables(distances, normalised_marker_bearings(markers, distances));
}

// The search of one map, as a single search with the same settings finds it.
class EpochSearch {
public:
    EpochSearch(const SidecarPattern& pattern, const AtlasSettings& settings, const AtlasSearchHooks& hooks)
        : markers_(pattern.markers),
          geometry_(geometry_of(markers_)),
          search_{settings.dist_dev,  settings.ang_dev, false,
                  SearchMethod::Fast, hooks.threads,    settings.radius_percent},
          verified_{settings.radius_percent, hooks.threads, VerifiedMethod::Fast, hooks.cancelled, {}},
          hooks_(hooks)
    {
        search_.cancelled = hooks.cancelled;
    }

    // Throws Cancelled with the atlas search's own message, wherever the
    // stop request was seen.
    AtlasEpoch run(const Map& map, const std::string& file) const
    {
        try {
            return search(map, file);
        } catch (const Cancelled&) {
            stop_if_cancelled(hooks_);
            throw;
        }
    }

private:
    AtlasEpoch search(const Map& map, const std::string& file) const
    {
        AtlasEpoch epoch{map.ybp, file, 0, 0, {}};
        epoch.complete_records = find_matches(map, geometry_, search_, [](const std::string&) {}).size();
        stop_if_cancelled(hooks_);
        const VerifiedMatches verified = find_verified_matches(map, markers_, verified_);
        epoch.candidates = verified.accepted;
        if (!verified.best.empty()) epoch.best = verified_sidecar_candidate(map, markers_, verified.best.front(), 1);
        return epoch;
    }

    const MarkerTable& markers_;
    SearchPattern geometry_;
    SearchSettings search_;
    VerifiedSettings verified_;
    const AtlasSearchHooks& hooks_;
};

}  // namespace

const AtlasEpoch* best_epoch(const AtlasResult& result)
{
    const AtlasEpoch* best = nullptr;
    for (const AtlasEpoch& epoch : result.epochs) {
        if (epoch.best && epoch.best->fit && (!best || epoch.best->fit->rms_fraction < best->best->fit->rms_fraction)) {
            best = &epoch;
        }
    }
    return best;
}

AtlasFolder list_atlas_folder(const QString& folder)
{
    const QDir dir(folder);
    if (!QFileInfo(folder).isDir()) throw Error(folder.toStdString() + ": not a folder");
    AtlasFolder listed;
    std::vector<ListedMap> maps;
    std::optional<std::pair<std::string, AtlasParameters>> first;
    for (const QString& name : dir.entryList({QStringLiteral("Map_*.map")}, QDir::Files, QDir::Name)) {
        Map header;
        try {
            header = read_map_header(dir.filePath(name));
        } catch (const Error& error) {
            listed.unreadable.push_back({name.toStdString(), error.what()});
            continue;
        }
        if (!first) {
            first.emplace(name.toStdString(), header.parameters);
        } else if (!same_series(first->second, header.parameters)) {
            throw Error(folder.toStdString() + ": the maps belong to different series: " + first->first + " (" +
                        series_text(first->second) + ") and " + name.toStdString() + " (" +
                        series_text(header.parameters) + "); an atlas search takes the maps of one series");
        }
        maps.push_back({name.toStdString(), header.ybp});
    }
    if (maps.empty()) {
        throw Error(folder.toStdString() + ": no map files (Map_*.map) to search" +
                    (listed.unreadable.empty() ? "" : "; " + listed.unreadable.front().message));
    }
    listed.model = first->second.model;
    std::stable_sort(maps.begin(), maps.end(), [](const ListedMap& a, const ListedMap& b) { return a.ybp < b.ybp; });
    for (const ListedMap& map : maps) listed.files.push_back(map.file);
    return listed;
}

AtlasResult run_atlas_search(const SidecarPattern& pattern, const QString& folder, const AtlasSettings& settings,
                             const AtlasSearchHooks& hooks)
{
    check_search_markers(pattern.markers);
    checked_tolerance(settings.dist_dev, "the distance tolerance");
    checked_tolerance(settings.ang_dev, "the angle tolerance");
    checked_radius(settings.radius_percent, "the match radius");
    AtlasResult result{tool_name_and_version(),
                       QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString(),
                       pattern,
                       folder.toStdString(),
                       {},
                       settings,
                       {},
                       {}};
    AtlasFolder listed = list_atlas_folder(folder);
    result.skipped = std::move(listed.unreadable);
    result.model = listed.model;
    const std::size_t total = listed.files.size() + result.skipped.size();
    std::size_t done = result.skipped.size();
    if (hooks.progress) hooks.progress(done, total);

    const EpochSearch search(result.pattern, settings, hooks);
    const QDir dir(folder);
    const auto read_next = [&](std::size_t index) {
        return std::async(std::launch::async, read_map, dir.filePath(QString::fromStdString(listed.files[index])));
    };
    std::future<ReadMap> next = read_next(0);
    for (std::size_t index = 0; index < listed.files.size(); ++index) {
        stop_if_cancelled(hooks);
        ReadMap current = next.get();
        if (index + 1 < listed.files.size()) next = read_next(index + 1);
        const std::string& file = listed.files[index];
        if (current.map) {
            result.maps.push_back({file, current.sha256});
            result.epochs.push_back(search.run(*current.map, file));
        } else {
            result.skipped.push_back({file, current.failure});
        }
        current = {};
        if (hooks.progress) hooks.progress(++done, total);
    }
    return result;
}

}  // namespace orvane
