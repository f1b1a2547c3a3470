#pragma once

#include <QByteArray>
#include <QtEndian>

namespace orvane::testing {

// Hand-made PNG bytes for the readers' regression tests: the smallest files
// that show a fault, chunk by chunk.

// The CRC-32 of ISO 3309 that PNG chunks carry, bit by bit.
inline quint32 png_crc(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

inline QByteArray big_endian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray png_signature()
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8);
}

// A whole chunk: its length, type, data and CRC.
inline QByteArray png_chunk(const char* type, const QByteArray& data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    return big_endian(static_cast<quint32>(data.size())) + typed + big_endian(png_crc(typed));
}

// Only a chunk's length and type, the length declaring any size.
inline QByteArray png_chunk_head(const char* type, quint32 declared_length)
{
    return big_endian(declared_length) + QByteArray(type, 4);
}

// The signature and an IHDR chunk of an 8-bit greyscale image.
inline QByteArray png_start(quint32 width, quint32 height)
{
    const QByteArray header = big_endian(width) + big_endian(height) + QByteArray("\x08\x00\x00\x00\x00", 5);
    return png_signature() + png_chunk("IHDR", header);
}

inline QByteArray png_end()
{
    return png_chunk("IEND", QByteArray());
}

}  // namespace orvane::testing
