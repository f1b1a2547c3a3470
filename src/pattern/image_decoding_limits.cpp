/*
 * Checks a PNG's chunk structure without decoding it, and turns a pixel count into a decoder
 * memory limit. The walk reads only the eight-byte head of each chunk and seeks past the data, so
 * its own memory use stays small whatever lengths are declared. CRC values and pixel data are not
 * examined.
 */
#include "image_decoding_limits.h"

#include <QByteArray>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cctype>

namespace orvane {
namespace {

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr qint64 kChunkHeadBytes = 8;  // the length (4, big-endian) and the type (4)
constexpr qint64 kChunkCrcBytes = 4;
constexpr qint64 kWidestPixelBytes = 8;
constexpr qint64 kMegabyte = 1 << 20;

// The type as it reads when it is four letters, as hex bytes otherwise.
std::string chunk_type_text(const QByteArray& type)
{
    if (std::all_of(type.begin(), type.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); })) {
        return type.toStdString();
    }
    return "0x" + type.toHex().toStdString();
}

// Walks the chunks that follow the signature.
std::optional<std::string> chunk_list_fault(QIODevice& device)
{
    const qint64 end = device.size();
    qint64 at = kPngSignature.size();
    while (true) {
        device.seek(at);
        const QByteArray head = device.read(kChunkHeadBytes);
        if (head.size() < kChunkHeadBytes) {
            return "the PNG ends at byte " + std::to_string(end) + " without its IEND chunk";
        }
        const quint32 length = qFromBigEndian<quint32>(head.constData());
        const QByteArray type = head.mid(4);
        // In a 50-byte file the first chunk, at byte 8, has 50 - 8 - 8 - 4 = 30 bytes left for
        // data, so a declared length of 31 is refused. The floor of 0 covers a file that ends
        // within the CRC.
        const qint64 data_left = std::max<qint64>(end - at - kChunkHeadBytes - kChunkCrcBytes, 0);
        if (length > data_left) {
            return "the PNG's " + chunk_type_text(type) + " chunk at byte " + std::to_string(at) + " declares " +
                   std::to_string(length) + " bytes of data, but only " + std::to_string(data_left) + " are left";
        }
        // The sum is 64-bit and grows by at least 12 bytes a round, so the walk ends even with
        // empty chunks.
        at += kChunkHeadBytes + length + kChunkCrcBytes;
        // Bytes after IEND are not looked at.
        if (type == "IEND") return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> png_chunk_fault(QIODevice& device)
{
    device.seek(0);
    if (device.peek(kPngSignature.size()) != kPngSignature) return std::nullopt;
    const std::optional<std::string> fault = chunk_list_fault(device);
    device.seek(0);
    return fault;
}

int allocation_limit_mb(qint64 pixels)
{
    // Rounds up: 131072 pixels need exactly 1 MB and 131073 give 2. Rounding down would give 0 for
    // small images, which QImageReader takes as no limit.
    return static_cast<int>((pixels * kWidestPixelBytes + kMegabyte - 1) / kMegabyte);
}

}  // namespace orvane
