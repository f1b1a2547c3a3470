#pragma once

#include <QtGlobal>

#include <optional>
#include <string>

class QIODevice;

namespace orvane {

// Guards for image bytes from outside, applied before any decoder sees
// them: the PNG decoder trusts each chunk's declared length and would
// allocate it (a 50-byte PNG can ask for 2 GB), and every decoder
// allocates what the image header declares.

// When the bytes of `device` (random access, open for reading) are a PNG,
// by content whatever the file is called:
// walks the chunk list (signature, then length, type, data and CRC of each
// chunk up to IEND) and returns why it is refused when a chunk declares
// more bytes than are present or the bytes end before IEND. Returns nothing
// for a sound PNG and for bytes that are no PNG at all (for the decoder to
// judge). Byte positions in the message count from the device's start,
// where the device is left.
std::optional<std::string> png_chunk_fault(QIODevice& device);

// The value for QImageReader::setAllocationLimit, in megabytes, that admits
// an image of `pixels` pixels in the widest format the decoders produce
// (16-bit RGBA: 8 bytes a pixel) and refuses anything larger.
int allocation_limit_mb(qint64 pixels);

}  // namespace orvane
