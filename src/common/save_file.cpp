#include "save_file.h"

#include "error.h"
#include "regular_file.h"
#include "write_all.h"

#include <QSaveFile>

#include <fcntl.h>

#include <algorithm>

namespace orvane {
namespace {

// Bytes written between two questions whether to stop.
constexpr qint64 kPieceBytes = qint64{4} << 20;

// Hands a file's bytes to the disk while they are written, a piece behind
// the writer: each piece's write-back is started once it is written and
// waited for once the next one is. QSaveFile syncs the whole file before it
// renames it, one call that no stop interrupts; without this it would find
// the whole file still to write (a map file of hundreds of megabytes: a
// good part of a second, longer on a slow disk). So the wait is spread over
// the pieces, between which the stop is looked at, and the final sync finds
// at most two pieces left. Linux only; elsewhere the final sync does all.
class WriteBehind {
public:
    explicit WriteBehind(QFileDevice& file) : file_(file) {}

    void written(qint64 bytes)
    {
        written_ += bytes;
        if (written_ - started_ < kPieceBytes) return;
#ifdef SYNC_FILE_RANGE_WRITE
        // Advice: a failure here leaves the bytes to the final sync.
        const int fd = file_.handle();
        if (started_ > waited_) {
            sync_file_range(fd, waited_, started_ - waited_,
                            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        }
        sync_file_range(fd, started_, written_ - started_, SYNC_FILE_RANGE_WRITE);
#endif
        waited_ = started_;
        started_ = written_;
    }

private:
    QFileDevice& file_;
    qint64 written_ = 0;  // bytes handed to the file
    qint64 started_ = 0;  // bytes whose write-back was started
    qint64 waited_ = 0;   // bytes whose write-back was waited for
};

// What a writer fills: each write goes on to the file whole (write_all),
// in pieces between which a stop request is looked at, and after the first
// failure or stop every later write is refused, so that a writer that does
// not look at the result of a write (QCborStreamWriter does not) cannot
// leave a hole in the file.
class WholeWrites : public QIODevice {
public:
    WholeWrites(QFileDevice& file, const std::function<bool()>& cancelled)
        : file_(file), cancelled_(cancelled), behind_(file)
    {
        QIODevice::open(WriteOnly | Unbuffered);
    }

    bool failed() const { return !reason_.isEmpty(); }
    bool stopped() const { return stopped_; }
    const QString& reason() const { return reason_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        for (qint64 at = 0; at < size; at += kPieceBytes) {
            if (failed() || stopped_ || (cancelled_ && (stopped_ = cancelled_()))) return -1;
            const qint64 piece = std::min(kPieceBytes, size - at);
            if (!write_all(file_, QByteArrayView(data + at, piece))) {
                reason_ = file_.errorString();
                return -1;
            }
            behind_.written(piece);
        }
        return size;
    }

private:
    QFileDevice& file_;
    const std::function<bool()>& cancelled_;
    WriteBehind behind_;
    QString reason_;
    bool stopped_ = false;
};

[[noreturn]] void fail(const QString& path, const QString& reason)
{
    throw Error(path.toStdString() + ": cannot write: " + reason.toStdString());
}

}  // namespace

void save_file_atomically(const QString& path, const std::function<bool(QIODevice&)>& write,
                          const std::function<bool()>& cancelled)
{
    // QSaveFile would rename its temporary file over whatever is at `path`,
    // or at the end of a link there, and create the target of a dangling
    // link: refused before the write and, for what appeared meanwhile,
    // again before the rename.
    refuse_non_regular_file(path);
    // Unbuffered: a write fails where it happens, with the system's reason,
    // instead of in a flush at commit, whose failure commit() overlooks.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) fail(path, file.errorString());
    WholeWrites device(file, cancelled);
    const bool written = write(device);
    if (device.stopped()) {
        file.cancelWriting();
        throw Cancelled(path.toStdString() + ": the write was stopped");
    }
    if (!written || device.failed()) {
        file.cancelWriting();
        fail(path, device.failed() ? device.reason() : file.errorString());
    }
    refuse_non_regular_file(path);  // the destructor removes the temporary file
    if (!file.commit()) fail(path, file.errorString());
}

}  // namespace orvane
