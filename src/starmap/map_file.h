#pragma once

#include "map.h"

#include <QByteArray>
#include <QString>

#include <string>

class QIODevice;

namespace orvane {

// The map file: one Map as a CBOR document (layout in docs/file-formats.md).
// The type name and format version come first; the star list and the
// neighbour tables are stored column-wise as little-endian arrays; the
// normalised tables are marked as derived. Every double round-trips bit for bit.
//
// Version 1 holds a northern map of the classic model (byte for byte as
// such maps have always been written). Version 2 holds every other map (a
// southern latitude, or the rigorous model): it adds a "model" entry after
// the version, naming the position model and the radial velocities' source.
// The readers take both and refuse a model they do not know.
inline constexpr const char* kMapFileType = "orvane-map";
inline constexpr int kMapFileVersion = 2;  // the newest version written and read

// The version a map with these parameters is written as.
int map_file_version(const AtlasParameters& parameters);
// The radial velocities' source a map file names for its model ("" for classic).
std::string radial_velocity_source(PositionModel model);

// Streams the encoded map into `device` (which records any write error).
// `cancelled`, when set, is asked every kStarsBetweenStopChecks rows of
// each column while the column is encoded in memory: true stops the
// encoding with Cancelled, the device holding part of the map. The bytes
// are the same with or without it.
void encode_map(const Map& map, QIODevice& device, const std::function<bool()>& cancelled = {});
QByteArray encode_map(const Map& map);

// Decodes a whole map file's bytes. Every count and length is checked
// against the bytes present before anything is allocated; a foreign,
// future, truncated or inconsistent file throws Error naming `file_name`.
Map decode_map(const QByteArray& bytes, const QString& file_name);

// The size in bytes of the map file of a map with these parameters and
// `star_count` stars, to within a few bytes (the heads of its columns):
// for estimating the disk space a series takes before it is built.
std::uint64_t map_file_size(const AtlasParameters& parameters, std::size_t star_count);

// The series parameters and epoch of a map file, read from its first
// bytes only (a map file's header is small): for telling which series the
// maps in a folder belong to. Throws Error naming the file when it is not
// a map file.
Map read_map_header(const QString& path);

// Atomically replaces `path` with the encoded map (a failure leaves an
// earlier file of that name intact); throws Error naming the file.
// `cancelled`, when set, is asked while the map is encoded (as encode_map
// asks it) and between pieces of a few megabytes: true stops the write with
// Cancelled and leaves no file.
void write_map_file(const Map& map, const QString& path, const std::function<bool()>& cancelled = {});
// Reads and decodes a whole map file; with `sha256`, also stores there the
// SHA-256 (lowercase hex) of the bytes that were decoded.
Map read_map_file(const QString& path, std::string* sha256 = nullptr);

}  // namespace orvane
