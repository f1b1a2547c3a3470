#pragma once

#include "result_sidecar.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane {

// The sidecar as a JSON document: keys in the order docs/file-formats.md
// lists them, indented two spaces a level, UTF-8, doubles in their shortest
// round-trip text. Equal sidecars give equal bytes.
inline constexpr const char* kSidecarFormat = "orvane-result";
inline constexpr int kSidecarVersion = 2;
// The first version whose candidates carry "chance" (the verified
// ranking ordered by it); version 1 files still open, without it.
inline constexpr int kFirstSidecarVersionWithChance = 2;
// Sidecars larger than this are refused before they are read: 60 candidates
// of even a thousand markers stay far below it.
inline constexpr std::int64_t kMaxSidecarBytes = 64 * 1024 * 1024;
// The longest star label a reader takes, in characters: the shipped labels
// ("Dubhe (α UMa)", "HIP 120404") stay far below it, and a view need not
// lay out a page of text for one star.
inline constexpr std::size_t kMaxStarLabelCharacters = 256;

// Throws Error when a number of the sidecar is not finite (JSON has none).
std::string sidecar_json(const ResultSidecar& sidecar);

// Reads a sidecar document strictly: every key of its version present with
// its type (a version 1 file's candidates have no "chance"), at most
// kRankingLength candidates a ranking, ranks 1, 2, ..., marker ids "1" to "N" in order and one star per marker at its
// marker's x, y, and the star fields null exactly when the marker found no star. Only what a search writes is taken:
// "tool" as "orvane 0.1.0" (or "orvane 0.1"), a path with its SHA-256 or neither, an image of at most
// kMaxPatternImageSide a side, the settings the search accepts
// (checked_tolerance, checked_radius), HIP numbers from 1, labels of at
// most kMaxStarLabelCharacters, positions in [0, 360] and [-90, 90], residuals
// of at least 0, and fits with rms_px >= 0, rms_fraction in [0, 1],
// deg_per_100px > 0 and rotation_deg in (-180, 180]. The verified ranking
// and the radius (settings.radius_percent, in (0, 50]) are present together
// or not at all (sidecars written before the verified matcher); in that
// ranking the scores are null and every candidate has its fit and a star
// for every marker, and its "chance" object (a finite log10_expected and
// faintest_mag, group_radius_deg in [0, 180], largest_residual_deg and
// density_per_sq_deg above 0, stars_as_bright and map_stars whole numbers
// from 0 to 2^53, stars_as_bright at most map_stars), null in the other
// rankings. The matcher's acceptance limits
// (settings.max_group_radius_deg in (0, 90], settings.max_residual_rule)
// come both or neither, and only beside the radius (sidecars written before
// they were recorded lack them). Keys it does not know are ignored (later versions add
// keys). Throws Error naming `file_name`
// and the place: "line 3, column 7: ..." for text that is not JSON,
// "rankings.distance[3].stars[2].hip: ..." for a value.
ResultSidecar parse_sidecar(const QByteArray& bytes, const QString& file_name);

// Reads a whole sidecar file (at most kMaxSidecarBytes) and parses it.
ResultSidecar read_sidecar_file(const QString& path);

}  // namespace orvane
