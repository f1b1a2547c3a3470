#include "starmap/map_file.h"
#include "common/error.h"
#include "common/sha256.h"
#include "starmap/map_layout.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <thread>

namespace orvane {
namespace {

Map sample_map()
{
    Map map(12500, AtlasParameters::of(
                       {.latitude = 45, .ybp_max = 60000, .step_size = 500, .mag_limit = 4.5, .neighbours = 3}));
    map.stars = {Star{10, 3.5, 0, 0, 1e-7, -2e-7, 0.1, -0.2}, Star{30, 4.0, 0, -5, 0, 0, 0, -5},
                 Star{20, -1.44, 0, 5, 0, 0, 0, 5},           Star{40, 0.1 + 0.2, 10, 0, 0, 0, 10, 0},
                 Star{50, 2.0, 0, 30, 0, 0, 0, 30},           Star{60, 2.0, 0, 30, 0, 0, 0, 30}};
    map.build_tables();
    return map;
}

TEST(MapFile, RoundTripsEveryFieldBitForBit)
{
    const Map map = sample_map();
    const Map back = decode_map(encode_map(map), "x.map");
    EXPECT_EQ(back, map);
    // Negative zero survives as bits.
    for (std::size_t i = 0; i < map.angles().size(); ++i) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back.angles()[i]), std::bit_cast<std::uint64_t>(map.angles()[i]));
    }
}

TEST(MapFile, EncodingIsDeterministicAndCompact)
{
    const Map map = sample_map();
    const QByteArray bytes = encode_map(map);
    EXPECT_EQ(bytes, encode_map(map));
    // At most 24 bytes per star and neighbour (plus the star columns) and a small header.
    EXPECT_LE(std::size_t(bytes.size()), map.stars.size() * (68 + 24 * map.row_size()) + 512);
}

TEST(MapFile, EmptyMapRoundTrips)
{
    Map map(0, AtlasParameters::of({.latitude = 90, .mag_limit = 1.0, .neighbours = 0}));
    map.build_tables();
    EXPECT_EQ(decode_map(encode_map(map), "empty.map"), map);
}

// Every star's columns take exactly the bytes the reader demands per star,
// so a map without neighbour tables and with many stars reads back.
TEST(MapFile, ManyStarsWithoutNeighboursRoundTrip)
{
    Map map(0, AtlasParameters::of({.latitude = 45, .mag_limit = 6.5, .neighbours = 0}));
    for (int i = 0; i < 1000; ++i) map.stars.push_back(Star{i + 1, 5.0, i * 0.3, 10, 0, 0, i * 0.3, 10});
    map.build_tables();
    const QByteArray bytes = encode_map(map);
    EXPECT_EQ(decode_map(bytes, "wide.map"), map);
    const std::uint64_t estimate = map_file_size(map.parameters, map.stars.size());
    EXPECT_GE(estimate, static_cast<std::uint64_t>(bytes.size()));
    EXPECT_LE(estimate, static_cast<std::uint64_t>(bytes.size()) + 100);
}

TEST(MapFile, WritesAndReadsFiles)
{
    testing::ScratchDir scratch;
    const Map map = sample_map();
    write_map_file(map, "Map_12.5k BP.map");
    EXPECT_EQ(read_map_file("Map_12.5k BP.map"), map);
}

void expect_error(const QByteArray& bytes, const std::string& fragment)
{
    try {
        decode_map(bytes, "Map_12k BP.map");
        ADD_FAILURE() << "no error for " << fragment;
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find(fragment), std::string::npos) << error.what();
        EXPECT_EQ(std::string(error.what()).rfind("Map_12k BP.map: ", 0), 0u) << error.what();
    }
}

TEST(MapFile, EveryTruncationIsAClearError)
{
    const QByteArray bytes = encode_map(sample_map());
    for (qsizetype length = 0; length < bytes.size(); ++length) expect_error(bytes.left(length), "");
}

TEST(MapFile, RejectsForeignFutureAndTrailingBytes)
{
    const QByteArray bytes = encode_map(sample_map());
    expect_error(QByteArray("hello, world"), "not a map file");
    expect_error(QByteArray(), "not a map file");

    QByteArray foreign = bytes;
    foreign.replace("orvane-map", "orvane-ptn");
    expect_error(foreign, "not a map file");

    QByteArray future = bytes;
    const auto at = future.indexOf("version") + 7;
    future[at] = char(0x03);  // small unsigned integer 3
    expect_error(future, "format version 3 is newer");

    expect_error(bytes + QByteArray(1, '\0'), "unexpected bytes after the end");
}

TEST(MapFile, RejectsInvalidNeighbourIndices)
{
    Map map = sample_map();
    auto index = map.neighbour_index();
    index[0] = 99;
    map.set_tables(map.row_size(), index, map.distances(), map.angles());
    expect_error(encode_map(map), "neighbour index is invalid");
}

TEST(MapFile, RejectsRowsOutOfOrder)
{
    Map map = sample_map();
    auto distances = map.distances();
    std::swap(distances[0], distances[2]);
    map.set_tables(map.row_size(), map.neighbour_index(), distances, map.angles());
    expect_error(encode_map(map), "not ordered by distance");
}

// The dump keys its tables by HIP number: a star list with a HIP number
// twice would give JSON with duplicate keys.
TEST(MapFile, RejectsAHipNumberTwice)
{
    Map map = sample_map();
    map.stars[4].hip = map.stars[1].hip;
    expect_error(encode_map(map), "corrupt file: the star list holds HIP 30 twice");
}

TEST(MapFile, AHugeDeclaredCountIsRejectedBeforeAllocation)
{
    QByteArray bytes = encode_map(sample_map());
    // "count" is followed by the star count as a small unsigned integer (6);
    // declare four billion stars instead.
    const auto at = bytes.indexOf("count") + 5;
    ASSERT_EQ(bytes[at], char(0x06));
    QByteArray huge;
    huge.append(char(0x1a));
    huge.append(QByteArray::fromHex("ffffff00"));
    bytes.replace(at, 1, huge);
    expect_error(bytes, "out of range");
}

// Thousands of stars on a spiral: a file of a few hundred kilobytes, large
// enough that a reader and a writer of the same file overlap.
Map large_map()
{
    Map map = sample_map();
    map.stars.clear();
    for (int i = 0; i < 4000; ++i) {
        const double de = -80.0 + 160.0 * i / 4000;
        const double ra = std::fmod(i * 137.5, 360.0);
        map.stars.push_back(Star{i + 1, 4.0, ra, de, 0, 0, ra, de});
    }
    map.build_tables();
    return map;
}

// Another process may cut a map file and write it again while it is read
// (a series rebuilt into the same folder): each read gives the whole map or
// an Error naming the file, never a crash.
TEST(MapFile, AFileCutWhileItIsReadGivesTheMapOrAnError)
{
    const Map map = large_map();
    const QByteArray bytes = encode_map(map);
    QTemporaryDir dir;
    const QString path = dir.filePath("Map_0k BP.map");
    write_map_file(map, path);

    // The writer cuts the file to a third and writes the rest again, in place.
    std::atomic<bool> reading{true};
    std::thread writer([&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite)) return;
        const qsizetype third = bytes.size() / 3;
        while (reading) {
            file.resize(third);
            file.seek(third);
            file.write(bytes.mid(third));
            file.flush();
        }
    });
    for (int i = 0; i < 300; ++i) {
        try {
            EXPECT_EQ(read_map_file(path), map);
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()).rfind(path.toStdString() + ": ", 0), 0u) << error.what();
        }
    }
    reading = false;
    writer.join();
    EXPECT_EQ(read_map_file(path), map);
}

TEST(MapFile, MissingFileNamesIt)
{
    testing::ScratchDir scratch;
    try {
        read_map_file("nowhere.map");
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("nowhere.map: cannot open", 0), 0u) << error.what();
    }
}

// The bytes of a northern classic map as every earlier version wrote them:
// version 1, no model entry.
TEST(MapFile, ANorthernClassicMapKeepsItsVersionOneBytes)
{
    const QByteArray bytes = encode_map(sample_map());
    EXPECT_EQ(sha256_hex(bytes), "64df363ebc05baf5a050fc63adeaa0ea749a28a2969f9134dda69b36abf25c65");
    EXPECT_EQ(bytes.indexOf("model"), -1);
    EXPECT_EQ(map_file_version(sample_map().parameters), 1);
}

Map map_with(int latitude, PositionModel model)
{
    Map map = sample_map();
    SeriesSettings settings{
        .latitude = latitude, .ybp_max = 60000, .step_size = 500, .mag_limit = 4.5, .neighbours = 3};
    settings.model = model;
    map.parameters = AtlasParameters::of(settings);
    return map;
}

struct VersionCase {
    int latitude;
    PositionModel model;
    int version;
};

class MapFileVersions : public ::testing::TestWithParam<VersionCase> {};

// A southern or rigorous map is a version 2 file naming its model; every
// file reads back whole, and its header alone tells the series.
TEST_P(MapFileVersions, RoundTripWithTheirModel)
{
    testing::ScratchDir scratch;
    const auto& c = GetParam();
    const Map map = map_with(c.latitude, c.model);
    EXPECT_EQ(map_file_version(map.parameters), c.version);
    write_map_file(map, "Map_12.5k BP.map");
    EXPECT_EQ(read_map_file("Map_12.5k BP.map"), map);
    const Map header = read_map_header("Map_12.5k BP.map");
    EXPECT_EQ(header.parameters, map.parameters);
    EXPECT_EQ(encode_map(map).indexOf("model") != -1, c.version == 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MapFileVersions,
    ::testing::Values(VersionCase{45, PositionModel::Classic, 1}, VersionCase{0, PositionModel::Classic, 1},
                      VersionCase{-30, PositionModel::Classic, 2}, VersionCase{-90, PositionModel::Classic, 2},
                      VersionCase{45, PositionModel::Rigorous, 2}, VersionCase{-30, PositionModel::Rigorous, 2}));

TEST(MapFile, AVersionTwoFileNamesItsRadialVelocities)
{
    const QByteArray rigorous = encode_map(map_with(45, PositionModel::Rigorous));
    EXPECT_NE(rigorous.indexOf("data/os-bsc/os-bright-star-catalog-hip.utf8"), -1);
    EXPECT_EQ(map_with(-30, PositionModel::Rigorous).parameters.dec_limit, 60);
}

TEST(MapFile, RefusesAnUnknownModelAndASouthernVersionOne)
{
    QByteArray unknown = encode_map(map_with(45, PositionModel::Rigorous));
    unknown.replace("rigorous", "vondrak!");
    expect_error(unknown, "unknown star position model \"vondrak!\"");

    // A version 1 file's dec_limit means a northern observer.
    QByteArray v1 = encode_map(map_with(30, PositionModel::Classic));
    // Latitude 30 as a small negative integer (-30: 0x38 0x1d) in a v1 file.
    const auto latitude = v1.indexOf("latitude") + 8;
    ASSERT_EQ(v1[latitude], char(0x18));
    v1[latitude + 1] = char(0x1d);
    v1[latitude] = char(0x38);
    expect_error(v1, "a version 1 map holds a southern latitude");
}

// 200 stars with 3 neighbours each: every column of the map is encoded in
// four runs of kStarsBetweenStopChecks rows, each after a look at the stop.
Map two_hundred_star_map()
{
    Map map(500, AtlasParameters::of({.latitude = 45, .mag_limit = 6.5, .neighbours = 3}));
    for (std::int32_t i = 0; i < 200; ++i) {
        const double ra = std::fmod(i * 17.3, 360.0);
        const double de = -40 + std::fmod(i * 7.9, 120.0);
        map.stars.push_back(Star{i + 1, 4.0, ra, de, 0, 0, ra, de});
    }
    map.build_tables();
    return map;
}

enum class EncodingPoll { First, Middle, Last };

class MapEncodingStop : public ::testing::TestWithParam<EncodingPoll> {};

// A stop seen while the columns are encoded ends the encoding there with
// Cancelled; the file's writer then leaves no file (AtlasStopInsideAMap).
TEST_P(MapEncodingStop, ThrowsCancelledAtThatPoll)
{
    const Map map = two_hundred_star_map();
    int polls = 0;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    encode_map(map, buffer, [&] { return ++polls < 0; });
    EXPECT_EQ(bytes, encode_map(map)) << "the polls change no byte";
    const int total = polls;
    EXPECT_EQ(total, int(4 * (map_layout::kStarColumns.size() + map_layout::kTableColumns)));

    const int stop_at = GetParam() == EncodingPoll::First ? 1 : GetParam() == EncodingPoll::Middle ? total / 2 : total;
    polls = 0;
    QByteArray partial;
    QBuffer cut(&partial);
    cut.open(QIODevice::WriteOnly);
    EXPECT_THROW(encode_map(map, cut, [&] { return ++polls >= stop_at; }), Cancelled);
    EXPECT_EQ(polls, stop_at) << "asked no more after it said stop";
    EXPECT_LT(partial.size(), bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Polls, MapEncodingStop,
                         ::testing::Values(EncodingPoll::First, EncodingPoll::Middle, EncodingPoll::Last),
                         [](const auto& test) {
                             return test.param == EncodingPoll::First    ? "First"
                                    : test.param == EncodingPoll::Middle ? "Middle"
                                                                         : "Last";
                         });

}  // namespace
}  // namespace orvane
