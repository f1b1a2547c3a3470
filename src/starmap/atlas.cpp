#include "atlas.h"

#include "common/error.h"
#include "common/save_file.h"
#include "map_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

namespace orvane {
namespace {

int whole_thousands(int years)
{
    return years / 1000;
}

void default_warning(const std::string& message)
{
    std::cerr << message << '\n';
}

// Moves a finished file into place, replacing an earlier file atomically.
// Across file systems it falls back to an atomic copy.
void move_into_place(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(from.toStdString(), to.toStdString(), error);
    if (!error) return;
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        throw Error(from.toStdString() + ": cannot read the built map: " + source.errorString().toStdString());
    }
    save_file_atomically(to, [&](QIODevice& out) {
        while (!source.atEnd()) {
            const QByteArray chunk = source.read(1 << 20);
            if (chunk.isEmpty() || out.write(chunk) != chunk.size()) return false;
        }
        return true;
    });
}

bool is_empty_folder(const QString& path)
{
    return QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

}  // namespace

QString map_file_name_for(int ybp, bool exact)
{
    QString thousands = QString::number(whole_thousands(ybp));
    const int rest = ybp % 1000;
    if (exact && rest != 0) {
        QString fraction = QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
        while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
        thousands += QLatin1Char('.') + fraction;
    }
    return QStringLiteral("Map_") + thousands + QStringLiteral("k BP.map");
}

QString normalised_path(const QString& path)
{
    if (path.isEmpty()) return QStringLiteral(".");
    return QDir::cleanPath(QDir::current().absoluteFilePath(QDir::fromNativeSeparators(path)));
}

Atlas::Atlas(int latitude_, int ybp_min_, int step_size_, int ybp_max_, double mag_limit_, int neighbours_,
             AtlasOptions options)
    : AtlasParameters(AtlasParameters::make(latitude_, ybp_min_, step_size_, ybp_max_, mag_limit_, neighbours_)),
      options_(std::move(options))
{
    if (!options_.warn) options_.warn = default_warning;
}

Atlas::~Atlas() = default;

std::vector<int> Atlas::epochs() const
{
    if (step_size == 0) return {ybp_min};
    std::vector<int> list;
    for (long long x = ybp_min; x <= ybp_max; x += step_size) list.push_back(static_cast<int>(x));
    return list;
}

QString Atlas::default_folder() const
{
    const QString name =
        QStringLiteral("Atlas_%1N_%2k-%3k").arg(latitude).arg(whole_thousands(ybp_min)).arg(whole_thousands(ybp_max));
    return QDir(QDir::currentPath()).filePath(QStringLiteral("Atlases/") + name);
}

QString Atlas::map_file_name(int ybp) const
{
    const auto list = epochs();
    const auto sharing = std::count_if(list.begin(), list.end(),
                                       [&](int other) { return whole_thousands(other) == whole_thousands(ybp); });
    return map_file_name_for(ybp, sharing > 1);
}

void Atlas::createAtlas(const FolderChooser& choose_folder)
{
    atlas.clear();
    for (int ybp : epochs()) atlas.push_back({map_key(ybp), ybp, {}});
    if (!atlas.empty()) {
        // Parsed once for the whole series; a missing or broken catalogue
        // ends the series before any folder or file is made.
        build_all(Catalogue::read(options_.catalogue_path.toStdString()));
    }
    save(choose_folder);
}

void Atlas::build_all(const Catalogue& catalogue)
{
    spill_ = std::make_unique<QTemporaryDir>();
    if (!spill_->isValid())
        throw Error("cannot create a temporary folder for the maps: " + spill_->errorString().toStdString());
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const unsigned thread_count =
        std::min<unsigned>(options_.threads == 0 ? hardware : options_.threads, static_cast<unsigned>(atlas.size()));

    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::exception_ptr> errors(atlas.size());
    std::mutex progress_mutex;
    std::size_t done = 0;

    auto work = [&] {
        for (std::size_t i = next++; i < atlas.size() && !failed; i = next++) {
            try {
                Map map(atlas[i].ybp, *this);
                map.createMap(catalogue, options_.method);
                const QString spill = spill_->filePath(QString::number(i) + QStringLiteral(".map"));
                write_map_file(map, spill);
                atlas[i].file = spill;
                std::lock_guard lock(progress_mutex);
                ++done;
                if (options_.progress) options_.progress(atlas[i].key, done, atlas.size());
            } catch (...) {
                errors[i] = std::current_exception();
                failed = true;
            }
        }
    };
    std::vector<std::jthread> pool;
    for (unsigned t = 1; t < thread_count; ++t) pool.emplace_back(work);
    work();
    pool.clear();

    // Report the failure of the earliest epoch, as a serial build would.
    for (const auto& error : errors) {
        if (error) std::rethrow_exception(error);
    }
}

void Atlas::save(const FolderChooser& choose_folder)
{
    const QString folder = default_folder();
    bool created_here = false;
    if (!QFileInfo::exists(folder)) {
        created_here = QDir().mkpath(folder);
        if (!created_here) options_.warn(folder.toStdString() + ": cannot create the default folder");
    }

    const QString answer = choose_folder(folder);

    if (normalised_path(answer) != normalised_path(folder) && created_here && is_empty_folder(folder)) {
        if (!QDir().rmdir(folder)) options_.warn(folder.toStdString() + ": cannot remove the unused default folder");
    }
    for (AtlasEntry& entry : atlas) write_entry(entry, answer);
}

void Atlas::write_entry(AtlasEntry& entry, const QString& folder)
{
    const QString name = map_file_name(entry.ybp);
    const QString target = folder.isEmpty() ? name : QDir(folder).filePath(name);
    move_into_place(entry.file, target);
    entry.file = target;
}

Map Atlas::load(std::size_t index) const
{
    return read_map_file(atlas.at(index).file);
}

}  // namespace orvane
