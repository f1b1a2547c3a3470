/*
 * Pins down the pattern file format from both sides: what is encoded must decode to the same
 * markers and pixels, and damaged bytes must fail with an exact message that starts with the file
 * name. Good inputs come from the real encoder; bad ones are cut from its output or written entry
 * by entry with a CBOR writer, so they can break one rule at a time. Most checks work on byte
 * arrays in memory through encode_pattern and decode_pattern. The few that use the disk work
 * inside a ScratchDir declared at the start of the test.
 */
#include "pattern/pattern_file.h"
#include "common/error.h"
#include "starmap/map_file.h"
#include "support/png_bytes.h"
#include "support/scratch_dir.h"

#include <QBuffer>
#include <QCborStreamWriter>

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace orvane {
namespace {

using testing::ScratchDir;

// The name handed to the encoder and decoder for their messages. No test creates a file called
// this, so it matters only as the "test.ptn: " prefix of the expected errors.
const QString kFile = QStringLiteral("test.ptn");

// Gives neighbouring pixels different values, so swapped axes, channels or rows would show. Pixel
// (10, 3) becomes red 70, green 39, blue 9 and alpha 50; alpha stays within 40 to 239, so it is
// never fully clear or fully opaque.
QImage test_image(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 7 % 256, y * 13 % 256, (x ^ y) % 256, 40 + x % 200));
    }
    // The pixels are set in ARGB32 first and then converted, so a format without alpha, such as
    // RGB32, drops it here, before the image reaches the encoder.
    return image.convertToFormat(format);
}

void expect_same_pattern(const PatternFile& actual, const PatternFile& expected)
{
    // Compares the optionals themselves, so a missing table and an empty one count as different.
    EXPECT_EQ(actual.marker_list, expected.marker_list);
    // A failed ASSERT leaves this helper at once, which keeps the code below from dereferencing an
    // image that is not there. It does not end the calling test.
    ASSERT_EQ(actual.image.has_value(), expected.image.has_value());
    if (expected.image) {
        // QImage equality also compares the pixel format, and the decoded image may come back in
        // another one than was encoded. Both sides are therefore brought to ARGB32, which compares
        // 16-bit images at 8 bits per channel.
        EXPECT_EQ(actual.image->convertToFormat(QImage::Format_ARGB32),
                  expected.image->convertToFormat(QImage::Format_ARGB32));
    }
}

// The name becomes the last part of the test's name, so it has to be unique within the list and
// made of letters, digits or underscores.
struct RoundTripCase {
    const char* name;
    PatternFile pattern;
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, KeepsTableAndImageExactly)
{
    const PatternFile& pattern = GetParam().pattern;
    expect_same_pattern(decode_pattern(encode_pattern(pattern, kFile), kFile), pattern);
}

// The cases cover a repeated position, which must stay two markers, both ends of the int range,
// and the difference between no table and an empty one. The sixteen-bit case decodes to 1024 x
// 1024 x 8 bytes, which is 8 MiB of pixels.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoundTrip,
    ::testing::Values(
        RoundTripCase{"EmptyTableNoImage", {MarkerTable{}, std::nullopt}},
        RoundTripCase{"ThreeMarkers", {number_markers({{410, 30}, {12, 900}, {410, 30}}), std::nullopt}},
        RoundTripCase{"ExtremeCoordinates", {number_markers({{INT_MIN, INT_MAX}, {-1, 0}}), std::nullopt}},
        RoundTripCase{"TranslucentImage", {number_markers({{10, 10}}), test_image(37, 21, QImage::Format_ARGB32)}},
        RoundTripCase{"OpaqueImageNoMarkers", {MarkerTable{}, test_image(5, 64, QImage::Format_RGB32)}},
        RoundTripCase{"GreyImage", {number_markers({{1, 2}, {3, 4}}), test_image(16, 9, QImage::Format_Grayscale8)}},
        RoundTripCase{"LargestImage", {MarkerTable{}, test_image(1024, 3, QImage::Format_RGB32)}},
        // The decoder's allocation limit admits the largest image in the widest format.
        RoundTripCase{"LargestSixteenBitImage", {MarkerTable{}, test_image(1024, 1024, QImage::Format_RGBA64)}},
        RoundTripCase{"ImageWithoutTable", {std::nullopt, test_image(3, 3, QImage::Format_RGB32)}}),
    [](const auto& test) { return std::string(test.param.name); });

// The markers lie far outside the 8 x 8 image on purpose or not, and still survive: coordinates
// are not bounded by the image size.
TEST(PatternFile, WritesAndReadsThroughTheDisk)
{
    ScratchDir scratch;
    const PatternFile pattern{number_markers({{400, 400}, {470, 330}}), test_image(8, 8, QImage::Format_ARGB32)};
    write_pattern_file(pattern, "p.ptn");
    expect_same_pattern(read_pattern_file("p.ptn"), pattern);
}

// The table is optional to the decoder and required by markers(), which is why that method takes
// the file name: it has to build the error message itself.
TEST(PatternFile, AFileWithoutTableFailsOnlyWhereTheTableIsTaken)
{
    const PatternFile pattern =
        decode_pattern(encode_pattern({std::nullopt, test_image(2, 2, QImage::Format_RGB32)}, kFile), kFile);
    EXPECT_TRUE(pattern.image.has_value());
    EXPECT_FALSE(pattern.marker_list.has_value());
    try {
        (void)pattern.markers(kFile);
        // FAIL records the failure and returns from the test, so it is reached only if the call
        // above threw nothing.
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "test.ptn: the pattern has no marker table");
    }
}

// ---- bad files -------------------------------------------------------------

// A hand-made document: "type", "version", then whatever `body` writes;
// `entries` counts the entries after the version.
QByteArray document(std::uint64_t entries, const std::function<void(QCborStreamWriter&)>& body,
                    const char* type = kPatternFileType, qint64 version = kPatternFileVersion)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QCborStreamWriter out(&buffer);
    // The map header carries its length up front, so `body` has to write exactly `entries` key and
    // value pairs. A wrong count is itself a way to make a corrupt file.
    out.startMap(2 + entries);
    out.append(QLatin1String("type"));
    out.append(QLatin1String(type));
    out.append(QLatin1String("version"));
    out.append(version);
    body(out);
    out.endMap();
    return bytes;
}

using Item = std::function<void(QCborStreamWriter&)>;

// Takes 64 bits so that a case can write values beyond int, and appends a CBOR integer, which the
// decoder tells apart from a double of the same value.
Item integer(qint64 value)
{
    return [value](QCborStreamWriter& out) { out.append(value); };
}

// A "marker_list" entry holding one marker with the given id and fields.
void write_one_marker(QCborStreamWriter& out, const char* id, const std::vector<std::pair<const char*, Item>>& fields)
{
    out.append(QLatin1String("marker_list"));
    out.startMap(1);
    out.append(QLatin1String(id));
    // The length follows the list of fields, so a marker with three fields is still well-formed
    // CBOR and is refused for its meaning, not its syntax.
    out.startMap(fields.size());
    for (const auto& [key, item] : fields) {
        out.append(QLatin1String(key));
        item(out);
    }
    out.endMap();
    out.endMap();
}

// Width and height are written as given and never taken from the PNG, so a case can make them
// disagree with it.
void write_image(QCborStreamWriter& out, qint64 width, qint64 height, const QByteArray& png)
{
    out.append(QLatin1String("image"));
    out.startMap(3);
    out.append(QLatin1String("width"));
    out.append(width);
    out.append(QLatin1String("height"));
    out.append(height);
    out.append(QLatin1String("png"));
    out.append(png);
    out.endMap();
}

// A marker table whose only marker "1" has the given x item.
QByteArray one_marker(const Item& x_value)
{
    // The y is a plain valid 5, which leaves x as the only thing to complain about. An x of 3.0 is
    // refused as well as 3.5, since the type decides and not the value; INT_MAX + 1 is an integer
    // and fails on its range instead.
    return document(1, [&](QCborStreamWriter& out) {
        write_one_marker(out, "1", {{"x", x_value}, {"y", integer(5)}});
    });
}

QByteArray image_entry(qint64 width, qint64 height, const QByteArray& png)
{
    return document(1, [&](QCborStreamWriter& out) { write_image(out, width, height, png); });
}

// Cuts the PNG out of an encoded pattern, from its signature to the end of the file. This works
// only as long as the PNG bytes are the last thing encode_pattern writes.
QByteArray png_of(const QImage& image)
{
    const QByteArray file = encode_pattern({std::nullopt, image}, kFile);
    return file.right(file.size() - file.indexOf("\x89PNG"));
}

// Bytes from the map encoder instead of noise, to show that a genuine file of another kind is
// turned away too. The stars are filled in before build_tables runs.
QByteArray tiny_map_file()
{
    Map map(0, AtlasParameters::of({.latitude = 45, .mag_limit = 6.5, .neighbours = 1}));
    map.stars = {Star{1, 3, 10, 10, 0, 0, 10, 10}, Star{2, 3, 11, 10, 0, 0, 11, 10}};
    map.build_tables();
    return encode_map(map);
}

// The message is stored without the "test.ptn: " prefix, which the test adds before it compares
// the whole text.
struct BadFile {
    const char* name;
    QByteArray bytes;
    const char* message;
};

// GoogleTest finds this overload by argument lookup and prints the name in its reports, in place
// of a dump of the struct.
void PrintTo(const BadFile& c, std::ostream* os)
{
    *os << c.name;
}

class BadFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadFiles, FailWithAMessageNamingTheFile)
{
    try {
        (void)decode_pattern(GetParam().bytes, kFile);
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), std::string("test.ptn: ") + GetParam().message);
    }
}

// Initialised at program start, after kFile, which it uses; both are in one source file, so their
// order here is the order of initialisation.
const QByteArray kValid = encode_pattern({number_markers({{1, 2}}), std::nullopt}, kFile);

// In the PNG cases, byte 33 is where the chunk after the header starts: 8 bytes of signature plus
// 25 of IHDR (length 4, type 4, data 13, checksum 4). The bytes "left" exclude the 4 needed for
// the checksum, so the 9 bytes after the tEXt head leave 5 and the 4 after the IDAT head leave 0.
// With nothing after the head the count is also 0, not negative. The 60000 square PNG has complete
// chunks and fails on its size instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadFiles,
    ::testing::Values(
        BadFile{"Empty", QByteArray(), "not a pattern file"},
        BadFile{"Text", QByteArray("1,2\n3,4\n"), "not a pattern file"},
        BadFile{"MapFile", tiny_map_file(), "not a pattern file"},
        BadFile{"FutureVersion",
                document(
                    0, [](auto&) {}, kPatternFileType, 2),
                "format version 2 is newer than this tool reads (1)"},
        BadFile{"TrailingBytes", kValid + QByteArray(1, '\0'), "corrupt file: unexpected bytes after the end"},
        BadFile{"Truncated", kValid.left(kValid.size() - 1), "truncated file"},
        BadFile{"FractionalCoordinate", one_marker([](auto& out) { out.append(3.5); }),
                "corrupt file: the x of marker 1 is not an integer"},
        BadFile{"WholeDoubleCoordinate", one_marker([](auto& out) { out.append(3.0); }),
                "corrupt file: the x of marker 1 is not an integer"},
        BadFile{"TextCoordinate", one_marker([](auto& out) { out.append(QLatin1String("3")); }),
                "corrupt file: the x of marker 1 is not an integer"},
        BadFile{"CoordinateOutOfRange", one_marker([](auto& out) { out.append(qint64(INT_MAX) + 1); }),
                "corrupt file: the x of marker 1 is out of range"},
        BadFile{"GapInIds",
                document(1,
                         [](auto& out) {
                             // The message counts markers from 1 by position and quotes the id it
                             // found, hence "marker 1 has the id 2".
                             write_one_marker(out, "2", {{"x", integer(1)}, {"y", integer(1)}});
                         }),
                "corrupt file: marker 1 has the id \"2\"; the ids run 1 to N in order"},
        BadFile{"MarkerWithThreeFields",
                document(1,
                         [](auto& out) {
                             write_one_marker(out, "1", {{"x", integer(1)}, {"y", integer(1)}, {"z", integer(1)}});
                         }),
                "corrupt file: marker 1 is not an x, y pair"},
        BadFile{"HugeMarkerCount",
                document(1,
                         [](QCborStreamWriter& out) {
                             out.append(QLatin1String("marker_list"));
                             // Announces a billion markers and supplies none. The expected answer
                             // is the ordinary one for data that runs out, so the count must not
                             // be believed before entries are read.
                             out.startMap(1'000'000'000);
                         }),
                "truncated file"},
        BadFile{"UnknownEntry",
                document(1,
                         [](QCborStreamWriter& out) {
                             out.append(QLatin1String("markers"));
                             out.append(qint64(0));
                         }),
                "corrupt file: unexpected entry \"markers\""},
        BadFile{"ImageBeforeTable",
                document(2,
                         [](QCborStreamWriter& out) {
                             // Both entries are valid by themselves; only their order is wrong.
                             // The table has to precede the image, so the error names the second
                             // entry.
                             write_image(out, 1, 1, png_of(test_image(1, 1, QImage::Format_RGB32)));
                             out.append(QLatin1String("marker_list"));
                             out.startMap(0);
                             out.endMap();
                         }),
                "corrupt file: unexpected entry \"marker_list\""},
        BadFile{"ImageOfAnotherSize", image_entry(5, 4, png_of(test_image(4, 4, QImage::Format_RGB32))),
                "corrupt file: the image is not a PNG of 5 x 4 pixels"},
        BadFile{"ImageTooWide", image_entry(1025, 4, QByteArray()), "corrupt file: the image width is out of range"},
        BadFile{"ImageNotPng", image_entry(4, 4, QByteArray("GIF89a")),
                "corrupt file: the image is not a PNG of 4 x 4 pixels"},
        // Out-of-memory inputs of the fuzzer: each failed only after the
        // decoder had allocated what the PNG declared.
        BadFile{"PngTextChunkDeclaringTwoGigabytes",
                image_entry(1, 1,
                            testing::png_start(1, 1) + testing::png_chunk_head("tEXt", 0x7FFFFFF0) +
                                QByteArray("Comment\0x", 9)),
                "corrupt file: the image: the PNG's tEXt chunk at byte 33 declares 2147483632 bytes of data, but "
                "only 5 are left"},
        BadFile{"PngDataChunkDeclaringFourGigabytes",
                image_entry(1, 1, testing::png_start(1, 1) + testing::png_chunk_head("IDAT", 0xFFFFFFFF) + "crc!"),
                "corrupt file: the image: the PNG's IDAT chunk at byte 33 declares 4294967295 bytes of data, but "
                "only 0 are left"},
        BadFile{"PngChunkOfNoLetters",
                image_entry(1, 1, testing::png_start(1, 1) + testing::png_chunk_head("\x01\x02\x03\x04", 9)),
                "corrupt file: the image: the PNG's 0x01020304 chunk at byte 33 declares 9 bytes of data, but only 0 "
                "are left"},
        BadFile{"PngWithoutEnd", image_entry(1, 1, testing::png_start(1, 1)),
                "corrupt file: the image: the PNG ends at byte 33 without its IEND chunk"},
        BadFile{"PngHeaderOf60000Square",
                image_entry(1024, 1024,
                            testing::png_start(60000, 60000) + testing::png_chunk("IDAT", QByteArray(8, '\0')) +
                                testing::png_end()),
                "corrupt file: the image is not a PNG of 1024 x 1024 pixels"}),
    [](const auto& test) { return std::string(test.param.name); });

// The chunk list is checked before the decoder runs, so a cut image is
// refused for the chunk it cuts (where that lies depends on the encoder).
TEST(PatternFile, AnImageCutShortIsRefusedForItsCutChunk)
{
    try {
        (void)decode_pattern(image_entry(64, 64, png_of(test_image(64, 64, QImage::Format_ARGB32)).left(200)), kFile);
        FAIL() << "no error";
    } catch (const Error& error) {
        const std::string message = error.what();
        // Only the text around the numbers is compared, because the chunk's offset and sizes vary
        // with the PNG encoder.
        EXPECT_TRUE(message.starts_with("test.ptn: corrupt file: the image: the PNG's IDAT chunk at byte ")) << message;
        EXPECT_TRUE(message.ends_with(" are left")) << message;
    }
}

TEST(PatternFile, EveryTruncationIsAnError)
{
    const QByteArray whole =
        encode_pattern({number_markers({{1, 2}, {-30, 4000}}), test_image(6, 5, QImage::Format_ARGB32)}, kFile);
    // Tries each length from 0 to one byte short of the whole, so cuts fall in the header, the
    // marker table and the PNG. Only the error type is checked, as the message depends on where
    // the cut lies.
    for (qsizetype size = 0; size < whole.size(); ++size) {
        EXPECT_THROW((void)decode_pattern(whole.left(size), kFile), Error) << size << " bytes";
    }
}

TEST(PatternFile, AMissingFileIsNamed)
{
    ScratchDir scratch;
    try {
        (void)read_pattern_file("absent.ptn");
        FAIL() << "no error";
    } catch (const Error& error) {
        // rfind with position 0 can match only at the start, so this is a prefix test; whatever
        // follows "cannot open" is left open.
        EXPECT_EQ(std::string(error.what()).rfind("absent.ptn: cannot open", 0), 0u) << error.what();
    }
}

struct UnwritableCase {
    const char* name;
    PatternFile pattern;
    const char* message;
};

class Unwritable : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(Unwritable, RefusedBeforeTheFileIsTouched)
{
    ScratchDir scratch;
    // Puts known content in place first, so that the last check can tell whether a refused write
    // opened and emptied the file.
    testing::write_text_file("p.ptn", "earlier");
    try {
        write_pattern_file(GetParam().pattern, "p.ptn");
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), std::string("p.ptn: cannot write: ") + GetParam().message);
    }
    // Reached after the catch block even if the message was wrong, because EXPECT does not stop
    // the test.
    EXPECT_EQ(testing::read_whole_file("p.ptn"), QByteArray("earlier"));
}

// The empty image is a null QImage inside a filled optional. That differs from std::nullopt, which
// is a legitimate pattern without an image, so it must be refused and not quietly left out.
INSTANTIATE_TEST_SUITE_P(Cases, Unwritable,
                         ::testing::Values(UnwritableCase{"Misnumbered",
                                                          {MarkerTable{{"1", 0, 0}, {"3", 1, 1}}, std::nullopt},
                                                          "marker 2 has the id \"3\"; the ids run 1 to N in order"},
                                           UnwritableCase{"ImageTooTall",
                                                          {MarkerTable{}, test_image(2, 1025, QImage::Format_RGB32)},
                                                          "the image is 2 x 1025 pixels, more than 1024 a side"},
                                           UnwritableCase{
                                               "EmptyImage", {MarkerTable{}, QImage()}, "the image is empty"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(MarkerTable, NumbersPositionsInOrder)
{
    const MarkerTable table = number_markers({{5, 6}, {7, 8}});
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas.
    EXPECT_EQ(table, (MarkerTable{{"1", 5, 6}, {"2", 7, 8}}));
    EXPECT_FALSE(first_misnumbered_marker(table));
    // The result is a zero-based index, so 1 means the second marker, and no value means all ids
    // are in order. Ids are compared as text: "02" is wrong although it reads as 2.
    EXPECT_EQ(first_misnumbered_marker(MarkerTable{{"1", 0, 0}, {"02", 0, 0}}), 1u);
}

}  // namespace
}  // namespace orvane
