#pragma once

#include "result_sidecar.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>

namespace orvane {

// The sidecar as a JSON document: keys in the order docs/file-formats.md
// lists them, indented two spaces a level, UTF-8, doubles in their shortest
// round-trip text. Equal sidecars give equal bytes.
inline constexpr const char* kSidecarFormat = "orvane-result";
inline constexpr int kSidecarVersion = 1;
// Sidecars larger than this are refused before they are read: 60 candidates
// of even a thousand markers stay far below it.
inline constexpr std::int64_t kMaxSidecarBytes = 64 * 1024 * 1024;

// Throws Error when a number of the sidecar is not finite (JSON has none).
std::string sidecar_json(const ResultSidecar& sidecar);

// Reads a sidecar document strictly: every key of version 1 present with
// its type, at most kRankingLength candidates a ranking, ranks 1, 2, ...,
// marker ids "1" to "N" in order and one star per marker, and the star
// fields null exactly when the marker found no star. The verified ranking
// and the radius (settings.radius_percent, in (0, 50]) are present together
// or not at all (sidecars written before the verified matcher); in that
// ranking the scores are null and every candidate has its fit and a star
// for every marker. Keys it does not know are ignored (later versions add
// keys). Throws Error naming `file_name`
// and the place: "line 3, column 7: ..." for text that is not JSON,
// "rankings.distance[3].stars[2].hip: ..." for a value.
ResultSidecar parse_sidecar(const QByteArray& bytes, const QString& file_name);

// Reads a whole sidecar file (at most kMaxSidecarBytes) and parses it.
ResultSidecar read_sidecar_file(const QString& path);

}  // namespace orvane
