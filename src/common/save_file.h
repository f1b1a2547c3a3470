#pragma once

#include <QString>

#include <functional>

class QIODevice;

namespace orvane {

// Writes a file atomically: `write` fills a temporary file beside `path`,
// which replaces `path` only when every byte is on disk. A failed or
// interrupted write leaves an earlier file of that name untouched.
// Throws Error naming the file. `write` returns false on a failed write.
// The bytes go to the file in pieces of a few megabytes; `cancelled`, when
// set, is asked before each, and true stops the write: the temporary file
// is removed and Cancelled thrown, also within a fraction of a second of a
// write of hundreds of megabytes.
// Only a regular file is replaced, or the regular file at the end of a link
// (the link stays): anything else at `path` (a FIFO, a device, a folder, a
// link to one of them or a dangling link) is refused with Error
// "<path>: not a regular file (<what it is>)" and left as it is.
void save_file_atomically(const QString& path, const std::function<bool(QIODevice&)>& write,
                          const std::function<bool()>& cancelled = {});

}  // namespace orvane
