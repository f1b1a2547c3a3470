#pragma once

#include <QString>

#include <functional>

class QIODevice;

namespace orvane {

// Writes a file atomically: `write` fills a temporary file beside `path`,
// which replaces `path` only when every byte is on disk. A failed or
// interrupted write leaves an earlier file of that name untouched.
// Throws Error naming the file. `write` returns false on a failed write.
void save_file_atomically(const QString& path, const std::function<bool(QIODevice&)>& write);

}  // namespace orvane
