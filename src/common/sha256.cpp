#include "sha256.h"

#include <QCryptographicHash>

namespace orvane {

std::string sha256_hex(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

}  // namespace orvane
