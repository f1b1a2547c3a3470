#pragma once

#include <QByteArrayView>

class QFileDevice;

namespace orvane {

// Writes every byte of `bytes` to `file`, which must be open Unbuffered, so
// that each byte has reached the system when this returns true. On false,
// file.errorString() holds the system's reason ("No space left on device").
//
// Qt hands a short write (the disk filled in the middle of a block) back as
// a smaller count without a reason; the write of the rest that follows here
// fails with the reason, or completes if room was made meanwhile.
bool write_all(QFileDevice& file, QByteArrayView bytes);

}  // namespace orvane
