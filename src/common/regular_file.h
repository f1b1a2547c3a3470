#pragma once

#include <QString>

#include <optional>
#include <string>

namespace orvane {

// Writers fill or replace regular files only. Anything else at an output's
// path is refused: a FIFO, whose open would wait for a reader and whose
// replacement by a rename would break whoever uses it; a device, which a
// rename would destroy (as root, /dev/full itself); a folder, a socket. So
// is a symbolic link to any of these, and a link to nothing at all: a
// dangling link is never followed to create a file wherever it points. A
// link to a regular file is written through: its target is replaced and the
// link stays a link.
//
// The functions here only look (lstat and stat); they never open what is at
// the path, so that a FIFO cannot block them.

// What is at `path` when it is something a writer must refuse, in words for
// a message: "a FIFO", "a directory", "a character device", "a block device",
// "a socket", "a link to a FIFO, o/pipe" (the kind and where the chain of
// links ends), "a dangling link to o/gone.png", "a loop of links". None when
// nothing is there (a writer may create the file), when it is a regular file
// or a link to one, and when it cannot be looked at (the writer's own open
// then fails with the system's reason).
std::optional<std::string> non_regular_kind(const QString& path);

// Throws Error "<name>: not a regular file (<kind>)" when non_regular_kind
// names something; `name` is how messages call the file (empty: `path`).
void refuse_non_regular_file(const QString& path, const std::string& name = {});

// Where the chain of symbolic links at `path` ends, each relative target
// taken from its link's folder; `path` itself when it is not a link.
QString final_link_target(const QString& path);

}  // namespace orvane
