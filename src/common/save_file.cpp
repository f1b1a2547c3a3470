#include "save_file.h"

#include "error.h"
#include "write_all.h"

#include <QSaveFile>

namespace orvane {
namespace {

// What a writer fills: each write goes on to the file whole (write_all),
// and after the first failure every later one is refused, so that a writer
// that does not look at the result of a write (QCborStreamWriter does not)
// cannot leave a hole in the file.
class WholeWrites : public QIODevice {
public:
    explicit WholeWrites(QFileDevice& file) : file_(file) { QIODevice::open(WriteOnly | Unbuffered); }

    bool failed() const { return !reason_.isEmpty(); }
    const QString& reason() const { return reason_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (failed()) return -1;
        if (!write_all(file_, QByteArrayView(data, size))) {
            reason_ = file_.errorString();
            return -1;
        }
        return size;
    }

private:
    QFileDevice& file_;
    QString reason_;
};

[[noreturn]] void fail(const QString& path, const QString& reason)
{
    throw Error(path.toStdString() + ": cannot write: " + reason.toStdString());
}

}  // namespace

void save_file_atomically(const QString& path, const std::function<bool(QIODevice&)>& write)
{
    // Unbuffered: a write fails where it happens, with the system's reason,
    // instead of in a flush at commit, whose failure commit() overlooks.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) fail(path, file.errorString());
    WholeWrites device(file);
    const bool written = write(device);
    if (!written || device.failed()) {
        file.cancelWriting();
        fail(path, device.failed() ? device.reason() : file.errorString());
    }
    if (!file.commit()) fail(path, file.errorString());
}

}  // namespace orvane
