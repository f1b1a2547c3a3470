#pragma once

#include <QString>

#include <memory>

class QTemporaryDir;

namespace orvane {

// The temporary folder where the maps of a series wait, as finished map
// files, until the user has chosen where they go. It lies under `root`
// (by default the user's cache folder) and carries the process id in its
// name ("series-4242-a1B2c3"), so that a later run can tell and remove the
// folders of processes that are gone. The folder and everything in it are
// removed when the object is destroyed, also during a failure.
class SpillFolder {
public:
    // Removes the stale folders under `root` first. Throws Error when the
    // folder cannot be created.
    explicit SpillFolder(const QString& root = default_root());
    ~SpillFolder();
    SpillFolder(const SpillFolder&) = delete;
    SpillFolder& operator=(const SpillFolder&) = delete;

    QString path() const;
    QString file_path(const QString& name) const;

    // "<cache folder>/spill".
    static QString default_root();
    // Removes every folder under `root` whose name says it belongs to a
    // process that no longer runs.
    static void remove_stale(const QString& root);

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

}  // namespace orvane
