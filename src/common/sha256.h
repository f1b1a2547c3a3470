#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <string>

namespace orvane {

// The SHA-256 of `bytes` as 64 lowercase hexadecimal digits. Readers hash
// the very bytes they decode, so that the digest names what was read.
std::string sha256_hex(QByteArrayView bytes);

// The SHA-256 of a whole file, read in pieces (never all in memory), as
// sha256_hex gives it; nullopt when the file cannot be opened or read.
std::optional<std::string> sha256_hex_of_file(const QString& path);

}  // namespace orvane
