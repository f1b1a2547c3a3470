/*
 * Writes the unwritten rest again and again until none is left; zero progress counts as failure.
 */
#include "write_all.h"

#include <QFileDevice>

namespace orvane {

bool write_all(QFileDevice& file, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const qint64 written = file.write(bytes.data(), bytes.size());
        if (written <= 0) return false;
        bytes = bytes.sliced(written);
    }
    return true;
}

}  // namespace orvane
