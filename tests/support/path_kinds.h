#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>

namespace orvane::testing {

// What a test puts at an output's path in place of a regular file. A
// link's target lies beside it, named relatively: "target" (a regular file
// holding kEarlierBytes), "gone" (nothing) or "pipe" (a FIFO).
enum class PathKind { Fifo, LinkToRegularFile, Directory, DanglingLink, LinkToFifo };

struct PathKindCase {
    const char* name;
    PathKind kind;
};

inline void PrintTo(const PathKindCase& c, std::ostream* os)
{
    *os << c.name;
}

inline const std::vector<PathKindCase> kPathKinds = {{"Fifo", PathKind::Fifo},
                                                     {"LinkToRegularFile", PathKind::LinkToRegularFile},
                                                     {"Directory", PathKind::Directory},
                                                     {"DanglingLink", PathKind::DanglingLink},
                                                     {"LinkToFifo", PathKind::LinkToFifo}};

inline const QByteArray kEarlierBytes = "earlier bytes\n";

inline std::filesystem::path native(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Makes `kind` at `path`, whose folder exists; false when it could not.
[[nodiscard]] inline bool make_path_kind(PathKind kind, const QString& path)
{
    const QDir folder = QFileInfo(path).dir();
    const auto fifo = [](const QString& at) { return ::mkfifo(QFile::encodeName(at).constData(), 0644) == 0; };
    const auto link_to = [&](const char* target) {
        std::error_code error;
        std::filesystem::create_symlink(target, native(path), error);
        return !error;
    };
    switch (kind) {
        case PathKind::Fifo:
            return fifo(path);
        case PathKind::LinkToRegularFile: {
            QFile target(folder.filePath("target"));
            return target.open(QIODevice::WriteOnly) && target.write(kEarlierBytes) == kEarlierBytes.size() &&
                   link_to("target");
        }
        case PathKind::Directory:
            return QDir().mkpath(path);
        case PathKind::DanglingLink:
            return link_to("gone");
        case PathKind::LinkToFifo:
            return fifo(folder.filePath("pipe")) && link_to("pipe");
    }
    return false;
}

// What a refusal says `kind` is, "a FIFO" ..., with `target_folder` as the
// message shows the folder of a link's target ("o/"); empty for a link to
// a regular file, which a writer writes through.
inline std::string refused_as(PathKind kind, const std::string& target_folder)
{
    switch (kind) {
        case PathKind::Fifo:
            return "a FIFO";
        case PathKind::Directory:
            return "a directory";
        case PathKind::DanglingLink:
            return "a dangling link to " + target_folder + "gone";
        case PathKind::LinkToFifo:
            return "a link to a FIFO, " + target_folder + "pipe";
        case PathKind::LinkToRegularFile:
            break;
    }
    return {};
}

// Each entry of `folder` by name, kind, a link's target and a small regular
// file's bytes (a larger one's size), to show that nothing was created or
// replaced there. Nothing is opened but regular files.
inline std::vector<std::string> folder_state(const QString& folder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> state;
    for (const fs::directory_entry& entry : fs::directory_iterator(native(folder))) {
        std::string line = entry.path().filename().string() + ": ";
        const fs::file_status status = entry.symlink_status();
        if (fs::is_symlink(status)) {
            line += "link to " + fs::read_symlink(entry.path()).string();
        } else if (fs::is_fifo(status)) {
            line += "FIFO";
        } else if (fs::is_directory(status)) {
            line += "folder of " + std::to_string(folder_state(QFile::decodeName(entry.path().c_str())).size());
        } else if (fs::is_regular_file(status)) {
            QFile file(QFile::decodeName(entry.path().c_str()));
            line += file.size() > 256 || !file.open(QIODevice::ReadOnly) ? std::to_string(file.size()) + " bytes"
                                                                         : file.readAll().toStdString();
        } else {
            line += "other";
        }
        state.push_back(line);
    }
    std::sort(state.begin(), state.end());
    return state;
}

}  // namespace orvane::testing
