#pragma once

#include "result_sidecar.h"
#include "tolerances.h"
#include "verified_matcher.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// The settings of an atlas search: those of a single search, applied to
// every map of the series.
struct AtlasSettings {
    double dist_dev = kDefaultDistanceTolerance;         // the specified search's distance tolerance
    double ang_dev = kDefaultAngleTolerance;             // its angle tolerance, degrees
    double radius_percent = kDefaultMatchRadiusPercent;  // the verified matcher's radius, % of the pattern's RMS radius

    friend bool operator==(const AtlasSettings&, const AtlasSettings&) = default;
};

// What the caller learns of a running atlas search and how it stops it.
struct AtlasSearchHooks {
    // Polled between maps, between the two stages of a map and before
    // every anchor of the verified matcher, from several threads at once
    // (it must be thread-safe): true stops the search with Cancelled
    // within a fraction of a second; it writes nothing.
    std::function<bool()> cancelled = {};
    // Told on the calling thread after each map, read or skipped: maps done
    // of the total, ending with total of total.
    std::function<void(std::size_t maps_done, std::size_t total)> progress = {};
    // Cores the search uses; 0: std::thread::hardware_concurrency().
    unsigned threads = 0;
};

// A map file of the folder as it was read.
struct AtlasMapFile {
    std::string file;    // the file's name in the folder
    std::string sha256;  // of its bytes, lowercase hex

    friend bool operator==(const AtlasMapFile&, const AtlasMapFile&) = default;
};

// One epoch of the series: what a single search of its map finds.
struct AtlasEpoch {
    int ybp = 0;
    std::string map;                       // the map file's name
    std::size_t complete_records = 0;      // the specified search's complete records
    std::size_t candidates = 0;            // the verified matcher's accepted candidates
    std::optional<SidecarCandidate> best;  // its first candidate (rank 1); none when it accepted none
    std::size_t cut_pairs = 0;             // its pairs cut short (VerifiedMatches::cut_pairs)

    friend bool operator==(const AtlasEpoch&, const AtlasEpoch&) = default;
};

// A map file that could not be read during the run; the run went on.
struct AtlasSkippedFile {
    std::string file;     // the file's name in the folder
    std::string message;  // why it was not read

    friend bool operator==(const AtlasSkippedFile&, const AtlasSkippedFile&) = default;
};

// An atlas search as data; written as "<date>-atlas.json" and ".csv"
// (atlas_result_json.h).
struct AtlasResult {
    std::string tool;     // "orvane 1.2.3"
    std::string created;  // ISO 8601 in UTC: "2026-12-15T10:04:05Z"
    SidecarPattern pattern;
    std::string folder;              // the atlas folder as given
    std::vector<AtlasMapFile> maps;  // the maps read, in epoch order
    AtlasSettings settings;
    std::vector<AtlasEpoch> epochs;  // one per map read, in epoch order
    std::vector<AtlasSkippedFile> skipped;
    // How the series' maps put their stars at their epochs (one model for
    // the whole folder); written as "atlas.model".
    PositionModel model = PositionModel::Classic;

    friend bool operator==(const AtlasResult&, const AtlasResult&) = default;
};

// The epoch whose best candidate has the smallest rms_fraction (the first
// of equals in epoch order); none when no epoch has a candidate.
const AtlasEpoch* best_epoch(const AtlasResult& result);

// The map files of an atlas folder ("Map_*.map") in epoch order, each read
// only as far as its header. Throws Error naming the folder, before any
// map is read whole, when it holds no map file or maps of different series
// (latitude with its hemisphere, magnitude limit, neighbours or position
// model differ). A file whose header
// cannot be read is listed in `unreadable` with its message (for the
// result's skipped files), not refused.
struct AtlasFolder {
    std::vector<std::string> files;  // names in the folder, in epoch order
    std::vector<AtlasSkippedFile> unreadable;
    PositionModel model = PositionModel::Classic;  // the series' model, read from its headers
};
AtlasFolder list_atlas_folder(const QString& folder);

// Searches every map of the atlas folder with the pattern's markers: for
// each, the specified search's complete records (find_matches) and the
// verified matcher, with `settings`, on all cores, the results in epoch
// order. Maps of ordinary size are searched one per core at once, each read
// by the thread that searches it; large ones (256 MB of files at once at
// most) fewer at a time, each on several cores. No more maps are in memory
// than there are cores. A map that fails to read is named in the result's
// skipped files and the run goes on.
//
// `pattern` is the pattern as the result records it (its file, markers and
// image size); its markers are checked as a single search checks them.
// Throws Error before any map is read for an unusable pattern, a radius
// outside (0, 50], a tolerance that is not a finite number above 0 or a
// folder list_atlas_folder refuses; Cancelled when hooks.cancelled says so.
// Writes no file.
AtlasResult run_atlas_search(const SidecarPattern& pattern, const QString& folder, const AtlasSettings& settings,
                             const AtlasSearchHooks& hooks = {});

}  // namespace orvane
