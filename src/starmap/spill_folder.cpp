#include "spill_folder.h"

#include "common/error.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <signal.h>
#include <unistd.h>
#include <cerrno>

namespace orvane {
namespace {

const QString kPrefix = QStringLiteral("series-");

// The process id in a spill folder's name, or 0 when the name is not one.
pid_t owner_of(const QString& name)
{
    if (!name.startsWith(kPrefix)) return 0;
    bool ok = false;
    const qint64 pid = name.mid(kPrefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
    return ok && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

bool process_is_gone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

SpillFolder::SpillFolder(const QString& root)
{
    if (!QDir().mkpath(root)) throw Error(root.toStdString() + ": cannot create the folder for temporary maps");
    remove_stale(root);
    const QString name = kPrefix + QString::number(::getpid()) + QStringLiteral("-XXXXXX");
    dir_ = std::make_unique<QTemporaryDir>(QDir(root).filePath(name));
    if (!dir_->isValid()) {
        throw Error(root.toStdString() +
                    ": cannot create a temporary folder for the maps: " + dir_->errorString().toStdString());
    }
}

SpillFolder::~SpillFolder() = default;

QString SpillFolder::path() const
{
    return dir_->path();
}

QString SpillFolder::file_path(const QString& name) const
{
    return dir_->filePath(name);
}

QString SpillFolder::default_root()
{
    QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty()) cache = QDir::temp().filePath(QStringLiteral("orvane-cache"));
    return QDir(cache).filePath(QStringLiteral("spill"));
}

void SpillFolder::remove_stale(const QString& root)
{
    const QStringList names = QDir(root).entryList({kPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoSymLinks);
    for (const QString& name : names) {
        const pid_t owner = owner_of(name);
        if (owner != 0 && owner != ::getpid() && process_is_gone(owner))
            QDir(QDir(root).filePath(name)).removeRecursively();
    }
}

}  // namespace orvane
