#include "map_file.h"

#include "common/cbor_reader.h"
#include "common/error.h"
#include "common/save_file.h"
#include "common/sha256.h"
#include "map_layout.h"
#include "radial_velocities.h"

#include <QBuffer>
#include <QCborStreamWriter>
#include <QFile>
#include <QtEndian>

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <variant>

namespace orvane {
namespace {

using map_layout::kParameters;
using map_layout::kStarColumns;
constexpr std::uint64_t kMapFields = map_layout::kTopLevelFields;
constexpr const char* kDerived = "derived";
constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kIntMin = std::numeric_limits<std::int32_t>::min();

// A column of `count` values in rows of `row_size` (one value per star, or
// a neighbour table row per star), encoded into memory in one piece. With
// 1000 neighbours a table column takes tens of megabytes and a good part of
// a second, so `cancelled` is asked every kStarsBetweenStopChecks rows, as
// the table builders ask it: true throws Cancelled. The bytes do not depend
// on the polls.
template <typename T>
QByteArray little_endian_column(std::size_t count, std::size_t row_size, auto value_at,
                                const std::function<bool()>& cancelled)
{
    const std::size_t values_between_polls = kStarsBetweenStopChecks * std::max<std::size_t>(row_size, 1);
    QByteArray bytes(static_cast<qsizetype>(count * sizeof(T)), Qt::Uninitialized);
    char* const out = bytes.data();
    for (std::size_t start = 0; start < count; start += values_between_polls) {
        stop_if_asked(cancelled);
        const std::size_t end = std::min(count, start + values_between_polls);
        for (std::size_t i = start; i < end; ++i) qToLittleEndian<T>(value_at(i), out + i * sizeof(T));
    }
    return bytes;
}

// A column of `count` little-endian values, read straight into its vector.
template <typename T>
std::vector<T> read_column(CborReader& in, std::size_t count, const char* what)
{
    std::vector<T> values(count);
    in.read_bytes_into(reinterpret_cast<char*>(values.data()), count * sizeof(T), what);
    if constexpr (std::endian::native != std::endian::little) {
        for (T& value : values) value = qFromLittleEndian<T>(&value);
    }
    return values;
}

void append_number(QCborStreamWriter& out, int value)
{
    out.append(qint64(value));
}

void append_number(QCborStreamWriter& out, double value)
{
    out.append(value);
}

void write_model(QCborStreamWriter& out, PositionModel model)
{
    const std::string name(position_model_name(model));
    out.append(QLatin1String("model"));
    out.startMap(2);
    out.append(QLatin1String("name"));
    out.append(QString::fromStdString(name));
    out.append(QLatin1String("radial_velocities"));
    out.append(QString::fromStdString(radial_velocity_source(model)));
    out.endMap();
}

void write_parameters(QCborStreamWriter& out, const Map& map)
{
    for (const auto& field : kParameters) {
        out.append(QLatin1String(field.name));
        std::visit([&](auto member) { append_number(out, map.parameters.*member); }, field.member);
    }
    out.append(QLatin1String("atlas"));
    out.startMap(0);
    out.endMap();
    out.append(QLatin1String("ybp"));
    out.append(qint64(map.ybp));
}

void write_stars(QCborStreamWriter& out, const std::vector<Star>& stars, const std::function<bool()>& cancelled)
{
    const std::size_t n = stars.size();
    out.append(QLatin1String("stars"));
    out.startMap(1 + kStarColumns.size());
    out.append(QLatin1String("count"));
    out.append(quint64(n));
    for (const auto& column : kStarColumns) {
        out.append(QLatin1String(column.name));
        std::visit(
            [&](auto member) {
                using Value = std::remove_cvref_t<decltype(stars[0].*member)>;
                out.append(little_endian_column<Value>(
                    n, 1, [&](std::size_t i) { return stars[i].*member; }, cancelled));
            },
            column.member);
    }
    out.endMap();
}

// A neighbour table's column: a row per star.
template <typename T>
QByteArray table_column(const Map& map, const std::vector<T>& values, const std::function<bool()>& cancelled)
{
    return little_endian_column<T>(
        values.size(), map.row_size(), [&](std::size_t i) { return values[i]; }, cancelled);
}

void write_tables(QCborStreamWriter& out, const Map& map, const std::function<bool()>& cancelled)
{
    out.append(QLatin1String("distances"));
    out.startMap(3);
    out.append(QLatin1String("row_size"));
    out.append(quint64(map.row_size()));
    out.append(QLatin1String("neighbour"));
    out.append(table_column(map, map.neighbour_index(), cancelled));
    out.append(QLatin1String("distance"));
    out.append(table_column(map, map.distances(), cancelled));
    out.endMap();
    out.append(QLatin1String("angles"));
    out.append(table_column(map, map.angles(), cancelled));
    out.append(QLatin1String("norm_dist"));
    out.append(QLatin1String(kDerived));
    out.append(QLatin1String("norm_ang"));
    out.append(QLatin1String(kDerived));
}

// ---- reading ---------------------------------------------------------------

int read_int(CborReader& in, const char* key)
{
    in.expect_key(key);
    return static_cast<int>(in.read_integer(kIntMin, kIntMax, key));
}

double read_double(CborReader& in, const char* key)
{
    in.expect_key(key);
    return in.read_double(key);
}

PositionModel read_model(CborReader& in)
{
    in.expect_key("model");
    if (in.enter_map() != 2) in.fail("corrupt file: the model entry has the wrong shape");
    in.expect_key("name");
    const QString name = in.read_text("the model's name", 64);
    const auto model = position_model_named(name.toStdString());
    if (!model)
        in.fail("unknown star position model \"" + name.toStdString() + "\"; this tool knows classic and rigorous");
    in.expect_key("radial_velocities");
    in.read_text("the radial velocities' source", 1024);
    in.leave_container();
    return *model;
}

void read_parameters(CborReader& in, Map& map)
{
    for (const auto& field : kParameters) {
        std::visit(
            [&](auto member) {
                if constexpr (std::is_same_v<decltype(member), int AtlasParameters::*>) {
                    map.parameters.*member = read_int(in, field.name);
                } else {
                    map.parameters.*member = read_double(in, field.name);
                }
            },
            field.member);
    }
    if (map.parameters.neighbours < 0) in.fail("corrupt file: neighbours is negative");
    in.expect_key("atlas");
    if (in.enter_map() != 0) in.fail("corrupt file: the atlas entry of a map is not empty");
    in.leave_container();
    map.ybp = read_int(in, "ybp");
}

// Type, version, the model of a version 2 file, the parameters and the epoch.
Map read_header(CborReader& in)
{
    int version = 0;
    const std::uint64_t entries = in.expect_header(kMapFileType, kMapFileVersion, "a map file", &version);
    if (entries != kMapFields + (version >= 2 ? 1 : 0)) in.fail("corrupt file: wrong number of entries");
    Map map;
    if (version >= 2) map.parameters.model = read_model(in);
    read_parameters(in, map);
    if (version == 1 && map.parameters.southern()) {
        in.fail("corrupt file: a version 1 map holds a southern latitude");
    }
    return map;
}

// The dump keys its tables by HIP number, so a star list must hold each once.
void check_unique_hips(CborReader& in, const std::vector<Star>& stars)
{
    std::vector<std::int32_t> hips(stars.size());
    std::transform(stars.begin(), stars.end(), hips.begin(), [](const Star& star) { return star.hip; });
    std::sort(hips.begin(), hips.end());
    const auto twice = std::adjacent_find(hips.begin(), hips.end());
    if (twice != hips.end()) {
        in.fail("corrupt file: the star list holds HIP " + std::to_string(*twice) + " twice");
    }
}

void read_stars(CborReader& in, Map& map)
{
    in.expect_key("stars");
    if (in.enter_map() != 1 + kStarColumns.size()) in.fail("corrupt file: the star list has the wrong shape");
    in.expect_key("count");
    // The columns' bytes must be present before anything is allocated.
    const auto count = static_cast<std::size_t>(
        in.read_integer(0, in.bytes_left() / static_cast<qsizetype>(map_layout::kBytesPerStar), "the star count"));
    map.stars.assign(count, Star{});
    for (const auto& column : kStarColumns) {
        in.expect_key(column.name);
        std::visit(
            [&](auto member) {
                using Value = std::remove_cvref_t<decltype(map.stars[0].*member)>;
                const auto values = read_column<Value>(in, count, column.name);
                for (std::size_t i = 0; i < count; ++i) map.stars[i].*member = values[i];
            },
            column.member);
    }
    in.leave_container();
    check_unique_hips(in, map.stars);
}

// The rows must describe what the tables define: valid, distinct-from-self
// neighbours, nearest first. The search relies on the order.
void check_rows(CborReader& in, const Map& map, std::size_t row_size, const std::vector<std::uint32_t>& index,
                const std::vector<double>& distance)
{
    for (std::size_t s = 0; s < map.stars.size(); ++s) {
        for (std::size_t j = 0; j < row_size; ++j) {
            const std::size_t at = s * row_size + j;
            if (index[at] >= map.stars.size() || index[at] == s) in.fail("corrupt file: a neighbour index is invalid");
            if (!(distance[at] >= 0) || (j > 0 && !(distance[at] >= distance[at - 1]))) {
                in.fail("corrupt file: a neighbour row is not ordered by distance");
            }
        }
    }
}

void read_tables(CborReader& in, Map& map)
{
    const std::size_t n = map.stars.size();
    in.expect_key("distances");
    if (in.enter_map() != 3) in.fail("corrupt file: the distance table has the wrong shape");
    in.expect_key("row_size");
    const auto row_size = static_cast<std::size_t>(in.read_integer(0, kIntMax, "the row size"));
    if (row_size != neighbour_row_size(n, static_cast<std::size_t>(map.parameters.neighbours))) {
        in.fail("corrupt file: the row size does not match the star count and neighbours");
    }
    // The entries' bytes must be present before anything is allocated.
    if (n != 0 && row_size > static_cast<std::size_t>(in.bytes_left()) / map_layout::kBytesPerEntry / n) {
        in.fail("truncated file");
    }
    const std::size_t entries = n * row_size;
    in.expect_key("neighbour");
    auto index = read_column<map_layout::NeighbourIndex>(in, entries, "the neighbour column");
    in.expect_key("distance");
    auto distance = read_column<double>(in, entries, "the distance column");
    in.leave_container();
    in.expect_key("angles");
    auto angle = read_column<double>(in, entries, "the angle column");
    for (const char* derived : {"norm_dist", "norm_ang"}) {
        in.expect_key(derived);
        if (in.read_text(derived, 16) != QLatin1String(kDerived)) in.fail("corrupt file: unknown table form");
    }
    check_rows(in, map, row_size, index, distance);
    map.set_tables(row_size, std::move(index), std::move(distance), std::move(angle));
}

}  // namespace

int map_file_version(const AtlasParameters& parameters)
{
    return parameters.model == PositionModel::Classic && !parameters.southern() ? 1 : 2;
}

std::string radial_velocity_source(PositionModel model)
{
    return model == PositionModel::Rigorous ? std::string(RadialVelocities::kShippedSource) : std::string();
}

void encode_map(const Map& map, QIODevice& device, const std::function<bool()>& cancelled)
{
    QCborStreamWriter out(&device);
    const int version = map_file_version(map.parameters);
    out.startMap(2 + kMapFields + (version >= 2 ? 1 : 0));
    out.append(QLatin1String("type"));
    out.append(QLatin1String(kMapFileType));
    out.append(QLatin1String("version"));
    out.append(qint64(version));
    if (version >= 2) write_model(out, map.parameters.model);
    write_parameters(out, map);
    write_stars(out, map.stars, cancelled);
    write_tables(out, map, cancelled);
    out.endMap();
}

QByteArray encode_map(const Map& map)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    encode_map(map, buffer);
    return bytes;
}

Map decode_map(const QByteArray& bytes, const QString& file_name)
{
    CborReader in(bytes, file_name);
    Map map = read_header(in);
    read_stars(in, map);
    read_tables(in, map);
    in.leave_container();
    in.expect_end();
    return map;
}

std::uint64_t map_file_size(const AtlasParameters& parameters, std::size_t star_count)
{
    // The file of a map without stars holds every key and head; the columns
    // add their bytes per star and per neighbour entry, and each of their
    // byte-string heads grows by at most 8 bytes.
    constexpr std::uint64_t kColumnHeadGrowth = (kStarColumns.size() + map_layout::kTableColumns) * 8;
    const std::uint64_t entries =
        star_count * neighbour_row_size(star_count, static_cast<std::size_t>(std::max(parameters.neighbours, 0)));
    const auto empty = static_cast<std::uint64_t>(encode_map(Map(0, parameters)).size());
    return empty + star_count * map_layout::kBytesPerStar + entries * map_layout::kBytesPerEntry + kColumnHeadGrowth;
}

Map read_map_header(const QString& path)
{
    // The header (type, version, the nine parameters and the epoch) takes
    // about 200 bytes.
    constexpr qint64 kHeaderBytes = 4096;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(path.toStdString() + ": cannot open: " + file.errorString().toStdString());
    }
    CborReader in(file.read(kHeaderBytes), path);
    return read_header(in);
}

void write_map_file(const Map& map, const QString& path, const std::function<bool()>& cancelled)
{
    save_file_atomically(
        path,
        [&](QIODevice& device) {
            encode_map(map, device, cancelled);
            return true;
        },
        cancelled);
}

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;  // bytes, on x86-64

struct FreeBytes {
    void operator()(char* bytes) const { std::free(bytes); }
};

// Memory for `size` bytes that the kernel may back with huge pages: reading
// a map file of tens of megabytes into it then costs a few page faults
// instead of one per 4 KiB page, which would take several times the read.
std::unique_ptr<char[], FreeBytes> huge_page_buffer(std::size_t size, const QString& path)
{
    const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    std::unique_ptr<char[], FreeBytes> buffer(static_cast<char*>(std::aligned_alloc(kHugePage, rounded)));
    if (!buffer)
        throw Error(path.toStdString() + ": cannot read: not enough memory for " + std::to_string(size) + " bytes");
#ifdef MADV_HUGEPAGE
    madvise(buffer.get(), rounded, MADV_HUGEPAGE);  // advice only: a refusal changes nothing
#endif
    return buffer;
}

// Reads up to `capacity` bytes; fewer when the file ends first.
qint64 read_up_to(QFile& file, char* into, qint64 capacity)
{
    qint64 total = 0;
    while (total < capacity) {
        const qint64 got = file.read(into + total, capacity - total);
        if (got < 0) throw Error(file.fileName().toStdString() + ": cannot read: " + file.errorString().toStdString());
        if (got == 0) break;
        total += got;
    }
    return total;
}

}  // namespace

Map read_map_file(const QString& path, std::string* sha256)
{
    // Read into memory, not mapped: a file cut by another process while it
    // is read then gives a short buffer (a clear "truncated" error) instead
    // of a bus error on the missing pages. One byte more than the size is
    // asked for, so a file that grew meanwhile shows as trailing bytes.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        throw Error(path.toStdString() + ": cannot open: " + file.errorString().toStdString());
    }
    const qint64 capacity = file.size() + 1;
    const auto buffer = huge_page_buffer(static_cast<std::size_t>(capacity), path);
    const qint64 length = read_up_to(file, buffer.get(), capacity);
    const QByteArray bytes = QByteArray::fromRawData(buffer.get(), static_cast<qsizetype>(length));
    Map map = decode_map(bytes, path);
    if (sha256) *sha256 = sha256_hex(bytes);
    return map;
}

}  // namespace orvane
