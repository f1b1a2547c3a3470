#include "sha256.h"

#include <QCryptographicHash>
#include <QFile>

namespace orvane {

std::string sha256_hex(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

std::optional<std::string> sha256_hex_of_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return std::nullopt;
    return hash.result().toHex().toStdString();
}

}  // namespace orvane
