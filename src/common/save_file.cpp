#include "save_file.h"

#include "error.h"

#include <QSaveFile>

namespace orvane {

void save_file_atomically(const QString& path, const std::function<bool(QIODevice&)>& write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw Error(path.toStdString() + ": cannot write: " + file.errorString().toStdString());
    }
    if (!write(file) || file.error() != QFileDevice::NoError) {
        const std::string reason = file.errorString().toStdString();
        file.cancelWriting();
        throw Error(path.toStdString() + ": cannot write: " + reason);
    }
    if (!file.commit()) {
        throw Error(path.toStdString() + ": cannot write: " + file.errorString().toStdString());
    }
}

}  // namespace orvane
