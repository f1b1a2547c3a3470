#include "recent_files.h"

#include <QFileInfo>
#include <QSettings>

namespace orvane {

namespace {

const QString settings_name = QStringLiteral("orvane");

}  // namespace

RecentFiles::RecentFiles(QString key, int limit) : key_(std::move(key)), limit_(limit) {}

QStringList RecentFiles::paths() const
{
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, settings_name, settings_name);
    return settings.value(key_).toStringList().mid(0, limit_);
}

void RecentFiles::add(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList paths = this->paths();
    paths.removeAll(absolute);
    paths.prepend(absolute);
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, settings_name, settings_name);
    settings.setValue(key_, paths.mid(0, limit_));
}

}  // namespace orvane
