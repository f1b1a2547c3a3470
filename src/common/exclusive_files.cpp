#include "exclusive_files.h"

#include "error.h"
#include "regular_file.h"

#include <QFileInfo>

namespace orvane {

bool name_exists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

void refuse_existing_output(const QString& path)
{
    refuse_non_regular_file(path);
    if (name_exists(path)) throw Error(path.toStdString() + ": already exists; not overwritten");
}

std::unique_ptr<QFile> create_new_file(const NewFile& file)
{
    auto created = std::make_unique<QFile>(file.path);
    if (created->open(file.mode | QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) return created;
    if (!name_exists(file.path)) {
        throw Error(file.name + ": cannot create: " + created->errorString().toStdString());
    }
    return nullptr;
}

std::vector<std::unique_ptr<QFile>> claim_new_files(const std::vector<NewFile>& files)
{
    std::vector<std::unique_ptr<QFile>> claimed;
    const auto give_back = [&claimed] {
        for (const auto& file : claimed) file->remove();
        claimed.clear();
    };
    for (const NewFile& file : files) {
        std::unique_ptr<QFile> created;
        try {
            created = create_new_file(file);
        } catch (...) {
            give_back();
            throw;
        }
        if (!created) {
            give_back();
            break;
        }
        claimed.push_back(std::move(created));
    }
    return claimed;
}

std::string remove_cut_file(std::unique_ptr<QFile>& file, std::string reason)
{
    if (reason.empty()) reason = file->errorString().toStdString();
    const bool removed = file->remove();
    file.reset();
    return reason + (removed ? "; the incomplete file was removed" : "; the incomplete file could not be removed");
}

}  // namespace orvane
