#pragma once

#include "error.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace orvane {

// The whole content of a file; throws Error naming the file if it cannot
// be opened or read.
inline QByteArray read_file_bytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(path.toStdString() + ": cannot open: " + file.errorString().toStdString());
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw Error(path.toStdString() + ": cannot read: " + file.errorString().toStdString());
    }
    return bytes;
}

}  // namespace orvane
