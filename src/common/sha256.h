#pragma once

#include <QByteArrayView>

#include <string>

namespace orvane {

// The SHA-256 of `bytes` as 64 lowercase hexadecimal digits. Readers hash
// the very bytes they decode, so that the digest names what was read.
std::string sha256_hex(QByteArrayView bytes);

}  // namespace orvane
