#pragma once

#include <QFile>
#include <QIODevice>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace orvane {

// Output files claimed by exclusive creation, so that runs writing into one
// folder at the same time never share a file.

// Whether anything of this name exists: a file, a folder, a link (a
// dangling symbolic link included).
bool name_exists(const QString& path);

// Refuses an output that must be new, naming `path`: something that is
// not a regular file (refuse_non_regular_file: a FIFO, a device, a folder,
// a link to one, a dangling link) says what it is; any other file of that
// name "already exists; not overwritten".
void refuse_existing_output(const QString& path);

// A file to claim: its path, the name its messages use, and the open mode
// besides writing (QIODevice::Text for a text file).
struct NewFile {
    QString path;
    std::string name;
    QIODevice::OpenMode mode = {};
};

// Creates the file, which must not exist yet, open for writing and
// unbuffered; nullptr when something of that name exists (another run
// claimed it first). Any other failure throws Error naming the file.
std::unique_ptr<QFile> create_new_file(const NewFile& file);

// Claims all the files, in order: when one of them is taken, those
// already claimed are removed again and the list returned is empty.
std::vector<std::unique_ptr<QFile>> claim_new_files(const std::vector<NewFile>& files);

// Removes a claimed file after a failed write; the message's end, with the
// reason (by default the system's) and the removal.
std::string remove_cut_file(std::unique_ptr<QFile>& file, std::string reason = {});

}  // namespace orvane
