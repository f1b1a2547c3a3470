#pragma once

#include "marker_table.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QString>

#include <optional>
#include <string>

namespace orvane {

// The pattern file: a marker table and, when the editor holds one, the
// reference image, as a CBOR document (layout in docs/file-formats.md).
// The image is stored losslessly as PNG bytes beside its width and height.
inline constexpr const char* kPatternFileType = "orvane-pattern";
inline constexpr int kPatternFileVersion = 1;
// Where the pattern editor puts the image's top-left corner on the canvas:
// markers are canvas positions, so whatever draws them over the image puts
// the image there too.
inline constexpr QPoint kPatternImageCorner{10, 10};
// The editor scales every imported image to at most this many pixels a side.
inline constexpr int kMaxPatternImageSide = 1024;

// A pattern file's content. Files written by the editor always hold a marker
// table; both entries are optional here so that each reader decides how to
// treat a file without one (the editor draws the image first, then fails).
struct PatternFile {
    std::optional<MarkerTable> marker_list;
    std::optional<QImage> image;

    // The marker table, or Error naming `file_name` when the file has none.
    const MarkerTable& markers(const QString& file_name) const&;
    MarkerTable markers(const QString& file_name) &&;
};

// Throws Error naming `file_name` for marker ids other than "1" to "N" in
// order, or an image that is empty, larger than kMaxPatternImageSide a side
// or cannot be encoded.
QByteArray encode_pattern(const PatternFile& pattern, const QString& file_name);

// Decodes a whole pattern file's bytes. Every count and length is checked
// against the bytes present before anything is allocated; a foreign, future,
// truncated or corrupt file, marker ids other than "1" to "N" in order,
// coordinates that are not integers, and an image that does not decode to
// its stated size throw Error naming `file_name`.
PatternFile decode_pattern(const QByteArray& bytes, const QString& file_name);

// Atomically replaces `path` with the encoded pattern (a failure leaves an
// earlier file of that name intact); throws Error naming the file.
void write_pattern_file(const PatternFile& pattern, const QString& path);
// Reads and decodes a whole pattern file; with `sha256`, also stores there
// the SHA-256 (lowercase hex) of the bytes that were decoded.
PatternFile read_pattern_file(const QString& path, std::string* sha256 = nullptr);

}  // namespace orvane
