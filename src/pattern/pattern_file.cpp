/*
 * Turns a pattern into CBOR bytes and back, with the image embedded as a PNG. Writing checks the
 * ids and encodes the image before the stream is begun, then saves the finished bytes in one go.
 * Reading takes the whole file into memory, checks the header and then accepts a marker table and
 * an image, both optional, in that order. The reader refuses misnumbered ids and oversized images,
 * and the writer refuses them as well, so both sides must change together.
 */
#include "pattern_file.h"

#include "common/cbor_reader.h"
#include "common/error.h"
#include "common/file_bytes.h"
#include "common/save_file.h"
#include "common/sha256.h"
#include "image_decoding_limits.h"

#include <QBuffer>
#include <QCborStreamWriter>
#include <QImageReader>
#include <QImageWriter>

#include <limits>

namespace orvane {
namespace {

constexpr const char* kMarkerList = "marker_list";
constexpr const char* kImage = "image";
constexpr const char* kPngFormat = "png";
// The smallest encoding of one marker: key, map head, "x", value, "y", value.
constexpr qsizetype kMinMarkerBytes = 9;
// Coordinates are read as 64-bit integers; these bounds make the later cast to int lossless.
constexpr std::int64_t kCoordinateMin = std::numeric_limits<int>::min();
constexpr std::int64_t kCoordinateMax = std::numeric_limits<int>::max();

[[noreturn]] void fail_writing(const QString& file_name, const std::string& why)
{
    throw Error(file_name.toStdString() + ": cannot write: " + why);
}

[[noreturn]] void fail_without_markers(const QString& file_name)
{
    throw Error(file_name.toStdString() + ": the pattern has no marker table");
}

std::string size_text(const QSize& size)
{
    return std::to_string(size.width()) + " x " + std::to_string(size.height()) + " pixels";
}

// Applies the same side limit as read_image, so that no file is written whose image would be
// refused for its size on loading.
QByteArray png_bytes(const QImage& image, const QString& file_name)
{
    if (image.isNull()) fail_writing(file_name, "the image is empty");
    if (image.width() > kMaxPatternImageSide || image.height() > kMaxPatternImageSide) {
        fail_writing(file_name, "the image is " + size_text(image.size()) + ", more than " +
                                    std::to_string(kMaxPatternImageSide) + " a side");
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, kPngFormat);
    if (!writer.write(image))
        fail_writing(file_name, "the image cannot be encoded: " + writer.errorString().toStdString());
    return bytes;
}

void write_marker_list(QCborStreamWriter& out, const MarkerTable& markers)
{
    out.append(QLatin1String(kMarkerList));
    // The map's length is declared up front and must equal the number of id and position pairs
    // appended below; read_marker_list takes its loop count from it.
    out.startMap(static_cast<quint64>(markers.size()));
    for (const MarkerRecord& marker : markers) {
        out.append(QString::fromStdString(marker.id));
        out.startMap(2);
        out.append(QLatin1String("x"));
        out.append(qint64(marker.x));
        out.append(QLatin1String("y"));
        out.append(qint64(marker.y));
        out.endMap();
    }
    out.endMap();
}

// Width and height repeat what the PNG header says. They must come from the very image that was
// encoded into `png`, because read_image refuses a file where the two disagree.
void write_image(QCborStreamWriter& out, const QImage& image, const QByteArray& png)
{
    out.append(QLatin1String(kImage));
    out.startMap(3);
    out.append(QLatin1String("width"));
    out.append(qint64(image.width()));
    out.append(QLatin1String("height"));
    out.append(qint64(image.height()));
    out.append(QLatin1String("png"));
    out.append(png);
    out.endMap();
}

// ---- reading ---------------------------------------------------------------

MarkerTable read_marker_list(CborReader& in)
{
    const std::uint64_t count = in.enter_map();
    // The count comes from the file, so it is held against the bytes left before reserve()
    // allocates for it: with 90 bytes left, at most 10 markers can follow. Dividing the bytes, not
    // multiplying the count, avoids overflow with a huge count.
    if (count > static_cast<std::uint64_t>(in.bytes_left() / kMinMarkerBytes)) in.fail("truncated file");
    MarkerTable markers;
    markers.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 1; i <= count; ++i) {
        const std::string expected_id = std::to_string(i);
        const std::string what = "marker " + expected_id;
        const QString id = in.read_text("the id of " + what, 32);
        // Comparing with the exact decimal text also catches duplicates, gaps and leading zeros:
        // after "1", a second "1" or a "3" fails as marker 2.
        if (id.toStdString() != expected_id) {
            in.fail("corrupt file: " + what + " has the id \"" + id.toStdString() + "\"; the ids run 1 to N in order");
        }
        if (in.enter_map() != 2) in.fail("corrupt file: " + what + " is not an x, y pair");
        // The keys are expected in the order in which write_marker_list puts them, x before y.
        in.expect_key("x");
        const auto x = in.read_integer(kCoordinateMin, kCoordinateMax, "the x of " + what);
        in.expect_key("y");
        const auto y = in.read_integer(kCoordinateMin, kCoordinateMax, "the y of " + what);
        in.leave_container();
        markers.push_back({expected_id, static_cast<int>(x), static_cast<int>(y)});
    }
    in.leave_container();
    return markers;
}

QImage read_image(CborReader& in)
{
    if (in.enter_map() != 3) in.fail("corrupt file: the image entry has the wrong shape");
    in.expect_key("width");
    // The range check comes before the cast, so the value fits an int and the QSize built below
    // has no empty side.
    const auto width = static_cast<int>(in.read_integer(1, kMaxPatternImageSide, "the image width"));
    in.expect_key("height");
    const auto height = static_cast<int>(in.read_integer(1, kMaxPatternImageSide, "the image height"));
    in.expect_key("png");
    QByteArray png = in.read_bytes("the image");
    in.leave_container();

    // The chunk lengths are checked against the bytes present, and the
    // stated size against the PNG header, before the decoder allocates;
    // the allocation limit backs both up.
    const QSize size(width, height);
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    // The check leaves the buffer at its start, where the reader must begin. Bytes without the PNG
    // signature pass it without a fault and are left to the reader.
    if (const auto fault = png_chunk_fault(buffer)) in.fail("corrupt file: the image: " + *fault);
    QImageReader reader(&buffer, kPngFormat);
    // The limit is derived from the largest permitted image, not from the stated size, so an image
    // within the side limit fits whatever its pixel format.
    reader.setAllocationLimit(allocation_limit_mb(qint64(kMaxPatternImageSide) * kMaxPatternImageSide));
    const std::string bad_image = "corrupt file: the image is not a PNG of " + size_text(size);
    // size() takes the dimensions from the header without decoding the pixels, so a mismatch is
    // found before the full image is allocated.
    if (!reader.canRead() || reader.size() != size) in.fail(bad_image);
    const QImage image = reader.read();
    // A good header does not mean good pixel data: read() gives a null image when decoding fails.
    if (image.isNull() || image.size() != size) in.fail(bad_image);
    return image;
}

}  // namespace

// The reference points into this object and is valid only while the pattern lives and keeps its
// table.
const MarkerTable& PatternFile::markers(const QString& file_name) const&
{
    if (!marker_list) fail_without_markers(file_name);
    return *marker_list;
}

// Chosen for temporaries and moved-from patterns: the table is moved out and returned by value, so
// the result does not depend on the dying object. On a named pattern passed through std::move, the
// table left behind should not be used again.
MarkerTable PatternFile::markers(const QString& file_name) &&
{
    if (!marker_list) fail_without_markers(file_name);
    return std::move(*marker_list);
}

QByteArray encode_pattern(const PatternFile& pattern, const QString& file_name)
{
    if (pattern.marker_list) {
        // `misnumbered` is a 0-based place, so the message adds 1: a wrong id at place 2 is
        // reported as marker 3. A pattern without a table skips the check and can still be
        // written.
        if (const auto misnumbered = first_misnumbered_marker(*pattern.marker_list)) {
            fail_writing(file_name, "marker " + std::to_string(*misnumbered + 1) + " has the id \"" +
                                        (*pattern.marker_list)[*misnumbered].id + "\"; the ids run 1 to N in order");
        }
    }
    // Encoded ahead of the stream because it can fail, and because write_image needs the finished
    // bytes as a single value.
    const QByteArray png = pattern.image ? png_bytes(*pattern.image, file_name) : QByteArray();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QCborStreamWriter out(&buffer);
    // Two entries, type and version, are always there. With markers and an image the count is 4,
    // and it must match the entries appended below.
    out.startMap(2 + (pattern.marker_list ? 1 : 0) + (pattern.image ? 1 : 0));
    out.append(QLatin1String("type"));
    out.append(QLatin1String(kPatternFileType));
    out.append(QLatin1String("version"));
    out.append(qint64(kPatternFileVersion));
    if (pattern.marker_list) write_marker_list(out, *pattern.marker_list);
    if (pattern.image) write_image(out, *pattern.image, png);
    out.endMap();
    return bytes;
}

PatternFile decode_pattern(const QByteArray& bytes, const QString& file_name)
{
    CborReader in(bytes, file_name);
    const std::uint64_t entries = in.expect_header(kPatternFileType, kPatternFileVersion, "a pattern file");
    // The count leaves out type and version, which the header check has consumed, so the marker
    // table and the image make at most 2.
    if (entries > 2) in.fail("corrupt file: wrong number of entries");
    PatternFile pattern;
    for (std::uint64_t i = 0; i < entries; ++i) {
        const QString key = in.read_text("a key", 64);
        // A table is accepted only before the image, and each entry once; a repeated or late one
        // falls through to the error below. With no entries at all the pattern comes back empty,
        // and markers() then reports the lack of a table.
        if (key == QLatin1String(kMarkerList) && !pattern.marker_list && !pattern.image) {
            pattern.marker_list = read_marker_list(in);
        } else if (key == QLatin1String(kImage) && !pattern.image) {
            pattern.image = read_image(in);
        } else {
            in.fail("corrupt file: unexpected entry \"" + key.toStdString() + "\"");
        }
    }
    in.leave_container();
    in.expect_end();
    return pattern;
}

void write_pattern_file(const PatternFile& pattern, const QString& path)
{
    // Encoding comes first and throws on a bad pattern, so the save is not even begun then and an
    // existing file at `path` stays as it is.
    const QByteArray bytes = encode_pattern(pattern, path);
    // A short write counts as a failure, not just an error return of -1.
    save_file_atomically(path, [&](QIODevice& device) { return device.write(bytes) == bytes.size(); });
}

PatternFile read_pattern_file(const QString& path, std::string* sha256)
{
    const QByteArray bytes = read_file_bytes(path);
    PatternFile pattern = decode_pattern(bytes, path);
    // The digest covers the same bytes that were decoded, not a second read of the file. `sha256`
    // may be null, and it is left unchanged when reading or decoding throws.
    if (sha256) *sha256 = sha256_hex(bytes);
    return pattern;
}

}  // namespace orvane
