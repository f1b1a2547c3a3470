#pragma once

#include "starmap/position_model.h"

#include "chance_test_record.h"

#include "pattern/marker_table.h"
#include "search/geometry/candidate_fit.h"
#include "search/search_result.h"
#include "search/verified/chance_count.h"
#include "search/verified/group_acceptance.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// The JSON sidecar of a search ("orvane-result", version 2): the durable
// record of what was searched and what was found, written beside the text
// result file under the same name with ".json". Its layout is documented in
// docs/file-formats.md; later versions add keys, never rename these.

// One marker of a ranked candidate and the star it found. A marker that
// found no star (one on marker 1's own pixel) has no hip and no star fields.
struct SidecarStar {
    std::string marker;  // the marker's id
    int x = 0;           // the marker on the canvas, pixels
    int y = 0;
    std::optional<std::int32_t> hip;
    std::string label;  // "Dubhe (α UMa)", "ψ UMa", "HIP 12345"; empty without a star
    double mag = 0;
    double ra_epoch = 0;                // degrees, at the map's epoch (cal_ra)
    double de_epoch = 0;                // degrees, at the map's epoch (cal_de)
    std::optional<double> residual_px;  // none without a star or without a fit

    friend bool operator==(const SidecarStar&, const SidecarStar&) = default;
};

// The fit's summary as the sidecar stores it (the residuals are per star).
struct SidecarFit {
    double rms_px = 0;
    double rms_fraction = 0;
    double deg_per_100px = 0;
    double rotation_deg = 0;

    friend bool operator==(const SidecarFit&, const SidecarFit&) = default;
};

// A candidate of a ranking. The specified search's scores (matches, diff_d,
// diff_a) are present in the distance and angle rankings and absent in the
// verified one, whose candidates always have a fit and a star per marker.
struct SidecarCandidate {
    int rank = 0;  // 1-based place in its ranking
    std::optional<std::uint32_t> matches;
    std::optional<double> diff_d;
    std::optional<double> diff_a;
    std::optional<SidecarFit> fit;
    std::vector<SidecarStar> stars;  // one per marker, in marker-table order
    // The verified matcher's chance count of the group (chance_count.h);
    // none in the specified rankings and in files written before it existed.
    std::optional<ChanceCount> chance = std::nullopt;
    // A verified candidate found in the pattern's mirror image: its fit is
    // to the markers reflected left to right, and it is drawn through
    // fitted_sky_to_canvas(..., mirrored = true). The stars' x, y stay the
    // markers' own. Always false in the specified rankings, and in a file
    // written before the key existed.
    bool mirrored = false;

    friend bool operator==(const SidecarCandidate&, const SidecarCandidate&) = default;
};

// An input file of the search as it was read: its path as given (relative
// paths are relative to the folder of the result files) and the SHA-256 of
// its bytes in lowercase hex. Both empty when the search was given data, not
// a file.
struct SidecarInput {
    std::string path;
    std::string sha256;

    friend bool operator==(const SidecarInput&, const SidecarInput&) = default;
};

struct ImageSize {
    int width = 0;
    int height = 0;

    friend bool operator==(const ImageSize&, const ImageSize&) = default;
};

struct SidecarPattern {
    SidecarInput file;
    MarkerTable markers;
    std::optional<ImageSize> image;

    friend bool operator==(const SidecarPattern&, const SidecarPattern&) = default;
};

struct SidecarMap {
    SidecarInput file;
    int ybp = 0;
    int latitude = 0;
    double mag_limit = 0;
    int neighbours = 0;
    // How the map put its stars at the epoch; a sidecar without the key
    // (written before the model existed) means classic.
    PositionModel model = PositionModel::Classic;

    friend bool operator==(const SidecarMap&, const SidecarMap&) = default;
};

// The verified matcher's acceptance limits as a result file records them
// (GroupAcceptance): the widest angle of a group's star from the group's
// centre, and the rule in words that bounds each marker's residual.
struct VerifiedLimits {
    double max_group_radius_deg = kMaxGroupRadiusDeg;
    std::string max_residual_rule = kMaxResidualRule;

    friend bool operator==(const VerifiedLimits&, const VerifiedLimits&) = default;
};

struct SidecarSettings {
    double dist_dev = 0;
    double ang_dev = 0;
    bool debug = false;
    // The verified matcher's radius, percent of the pattern's RMS radius;
    // none in a sidecar of a search without the verified matcher (as every
    // sidecar written before it).
    std::optional<double> radius_percent = std::nullopt;
    // The limits the verified matcher accepted by; only beside
    // radius_percent, and none in a sidecar written before they were
    // recorded (whose matcher allowed groups up to 90 degrees wide and
    // residuals up to the radius alone).
    std::optional<VerifiedLimits> verified_limits = std::nullopt;
    // The verified matcher also searched the mirror image; only meaningful
    // beside radius_percent, and false in a file written before the key.
    bool mirror = false;

    friend bool operator==(const SidecarSettings&, const SidecarSettings&) = default;
};

struct ResultSidecar {
    std::string tool;     // "orvane 1.2.3"
    std::string created;  // ISO 8601 in UTC: "2026-12-15T10:04:05Z"
    SidecarPattern pattern;
    SidecarMap map;
    SidecarSettings settings;
    std::vector<SidecarCandidate> by_distance;  // at most 30, rank order
    std::vector<SidecarCandidate> by_angle;     // at most 30, rank order
    // The verified matcher's best, at most 30 in rank order; present exactly
    // when settings.radius_percent is.
    std::optional<std::vector<SidecarCandidate>> by_verified = std::nullopt;
    // The star pairs the verified matcher's cap on one pair's work cut
    // short: each may have missed its best assignment, so the ranking may
    // miss groups. 0 in a sidecar written before the count existed.
    std::size_t verified_cut_pairs = 0;
    // The chance test of the search (its random patterns searched as the
    // pattern was); none without one.
    std::optional<ChanceTestRecord> chance_test = std::nullopt;

    friend bool operator==(const ResultSidecar&, const ResultSidecar&) = default;
};

// The rankings of a sidecar, in the order the Results page offers them.
enum class SidecarRanking { Verified, Distance, Angle };

// "verified", "distance", "angle": the ranking's key in the sidecar and its
// name on the command line.
const char* ranking_name(SidecarRanking ranking);

// The candidates of a ranking; none for a verified ranking the sidecar lacks.
const std::vector<SidecarCandidate>& ranked_candidates(const ResultSidecar& sidecar, SidecarRanking ranking);

// The ranking a result is shown in first: the verified one when it has a
// candidate, otherwise the distance ranking (as before the verified matcher).
SidecarRanking first_ranking(const ResultSidecar& sidecar);

// What a search knows of its inputs besides their data.
struct SearchInputs {
    SidecarInput pattern;
    std::optional<ImageSize> image;
    SidecarInput map;
};

// The sidecar of a finished search: its rankings with their stars named
// (StarLabels::shipped()), their positions at the epoch and the fit.
// `created` is the time of the search in ISO 8601 UTC.
ResultSidecar sidecar_of(const SearchResult& result, const SearchInputs& inputs, const std::string& created);

// A candidate of the verified matcher on `map` in the sidecar's form, at
// place `rank` of its ranking: its stars named, their positions at the
// epoch, its fit and its chance count.
SidecarCandidate verified_sidecar_candidate(const Map& map, const MarkerTable& markers,
                                            const VerifiedCandidate& candidate, int rank);

// The tool's name and version as the sidecar's "tool" holds it.
std::string tool_name_and_version();

}  // namespace orvane
