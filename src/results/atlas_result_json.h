#pragma once

#include "atlas_result.h"
#include "starmap/position_model.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane {

// The outputs of an atlas search ("orvane-atlas-result", version 2): the
// JSON record (every input with its SHA-256, the settings and each epoch's
// counts and best candidate in the sidecar's candidate form) and the CSV
// table of the epochs for spreadsheets. Layouts in docs/file-formats.md;
// later versions add keys, never rename these.
inline constexpr const char* kAtlasResultFormat = "orvane-atlas-result";
inline constexpr int kAtlasResultVersion = 2;
// The first version whose best candidates carry their chance count (and
// are the first by it); version 1 files still open, without it.
inline constexpr int kFirstAtlasResultVersionWithChance = 2;
// Larger files are refused before they are read: 121 epochs of even a
// thousand markers stay far below it.
inline constexpr std::int64_t kMaxAtlasResultBytes = 64 * 1024 * 1024;
// The most epochs (and maps) an atlas result holds: a series of step 1
// across the widest range of a star position model (the rigorous one's),
// from 0 years before present. A reader refuses more before it reads any
// epoch.
inline constexpr std::size_t kMaxAtlasEpochs = std::size_t{kRigorousModelLastYbp} + 1;

// The JSON document: keys in the documented order, indented two spaces a
// level, UTF-8, doubles in their shortest round-trip text. Throws Error
// when a number is not finite (JSON has none).
std::string atlas_result_json(const AtlasResult& result);

// The CSV table (RFC 4180, CRLF line ends): the header
// "ybp,complete_records,candidates,best_rms_fraction,best_labels,best_hips,best_log10_expected"
// and a row per epoch in epoch order. The best candidate's star labels and
// HIP numbers, in marker order, are joined with ";" inside one quoted
// field each; the four best_ fields are empty for an epoch without one
// (and best_log10_expected for a best without a chance count).
std::string atlas_result_csv(const AtlasResult& result);

// Reads an atlas result strictly: every key of its version present with its
// type (a version 1 file's best candidates have no "chance"; "atlas.model"
// is absent from files written before it existed, which then read as
// classic); the markers "1" to "N" in order; an epoch per map read, in the
// order of atlas.maps and naming the same file, at non-decreasing epochs;
// a best candidate (rank 1, in the verified ranking's form, read as the
// sidecar reads a candidate) exactly when the epoch has candidates; at most
// kMaxAtlasEpochs maps and epochs; "tool", the pattern and the settings as
// the sidecar reader takes them (the verified matcher's limits both or
// neither). Keys it does not know are ignored. Throws
// Error naming `file_name` and the place: "line 3, column 7: ..." for text
// that is not JSON, "epochs[3].best.stars[2].hip: ..." for a value.
AtlasResult parse_atlas_result(const QByteArray& bytes, const QString& file_name);

// Whether the file is JSON whose "format" says it is an atlas result (and
// not, say, a single search's sidecar); false for anything unreadable.
bool is_atlas_result_file(const QString& path);

// Reads a whole atlas result file (at most kMaxAtlasResultBytes) and parses it.
AtlasResult read_atlas_result_file(const QString& path);

}  // namespace orvane
