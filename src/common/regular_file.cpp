/*
 * Tells a path that a writer may fill from one it must refuse, and words the refusal. The path's
 * own type is looked up first without following links; a symbolic link then gets a second lookup
 * through its chain, and a separate walk finds the name of the chain's end. No state is kept
 * between calls, so an answer holds for the moment of the lookup and a caller that writes later
 * has to ask again.
 */
#include "regular_file.h"

#include "error.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Links followed before a chain counts as a loop, as Linux's path lookup.
constexpr int kMostLinks = 40;

fs::path native_path(const QString& path)
{
    // Encoded as Qt encodes names for its own file calls, so that both reach the same file.
    return fs::path(QFile::encodeName(path).toStdString());
}

QString qt_path(const fs::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

// None for a regular file.
std::optional<std::string> kind_of(fs::file_type type)
{
    switch (type) {
        case fs::file_type::regular:
            return std::nullopt;
        case fs::file_type::fifo:
            return "a FIFO";
        case fs::file_type::directory:
            return "a directory";
        case fs::file_type::character:
            return "a character device";
        case fs::file_type::block:
            return "a block device";
        case fs::file_type::socket:
            return "a socket";
        default:
            return "a file of an unknown kind";
    }
}

// What a link leads to; `link` is known to be a symbolic link.
std::optional<std::string> link_kind(const QString& link)
{
    std::error_code error;
    const fs::file_status target = fs::status(native_path(link), error);
    if (target.type() == fs::file_type::not_found) {
        return "a dangling link to " + final_link_target(link).toStdString();
    }
    // A loop also comes back with type none, so it must be recognised before the next test lets
    // targets that cannot be looked at through.
    if (error == std::errc::too_many_symbolic_link_levels) return "a loop of links";
    if (target.type() == fs::file_type::none) return std::nullopt;
    const std::optional<std::string> kind = kind_of(target.type());
    if (!kind) return std::nullopt;
    return "a link to " + *kind + ", " + final_link_target(link).toStdString();
}

}  // namespace

std::optional<std::string> non_regular_kind(const QString& path)
{
    std::error_code error;
    const fs::file_status own = fs::symlink_status(native_path(path), error);
    switch (own.type()) {
        case fs::file_type::not_found:
        case fs::file_type::none:
            return std::nullopt;
        case fs::file_type::symlink:
            return link_kind(path);
        default:
            return kind_of(own.type());
    }
}

void refuse_non_regular_file(const QString& path, const std::string& name)
{
    if (const std::optional<std::string> kind = non_regular_kind(path)) {
        throw Error((name.empty() ? path.toStdString() : name) + ": not a regular file (" + *kind + ")");
    }
}

QString final_link_target(const QString& path)
{
    fs::path at = native_path(path);
    std::error_code error;
    // The cap ends a loop of links; a failed lookup does not count as a link, so it ends the walk
    // too.
    for (int hop = 0; hop < kMostLinks && fs::is_symlink(fs::symlink_status(at, error)); ++hop) {
        const fs::path target = fs::read_symlink(at, error);
        if (error) break;
        // A link o/a to "pipe" gives "o" / "pipe", so o/pipe.
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    return qt_path(at);
}

}  // namespace orvane
