#pragma once

#include "atlas_parameters.h"
#include "map.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTemporaryDir;

namespace orvane {

// Asks the user for the folder the maps go into, opened on `default_folder`.
// Returns the chosen path, or an empty string when the user cancels. Called
// once per series, after the last map is built, on the thread that runs
// createAtlas (a GUI passes a function that asks its GUI thread and waits).
using FolderChooser = std::function<QString(const QString& default_folder)>;

struct AtlasOptions {
    QString catalogue_path = QStringLiteral("hip_main.dat");
    NeighbourMethod method = NeighbourMethod::Grid;
    // Threads that build maps; 0 means std::thread::hardware_concurrency().
    unsigned threads = 0;
    // Called after each map is built (from the building thread, serialised).
    std::function<void(const std::string& key, std::size_t done, std::size_t total)> progress;
    // Non-fatal problems of the save (a folder that could not be made or removed).
    std::function<void(const std::string& message)> warn;
};

// One map of a series: its key ("map_12000BP"), epoch and where its encoded
// file lies (a spill file while building, the written map file after save).
struct AtlasEntry {
    std::string key;
    int ybp = 0;
    QString file;
};

// A series of star maps: builds one Map per epoch and saves each as a map
// file into a folder the user picks.
//
// Built maps are spilled to a temporary folder as encoded map files instead
// of being held in memory; the maps of a series are built in parallel and
// the files are identical to a serial build.
class Atlas : public AtlasParameters {
public:
    Atlas(int latitude, int ybp_min, int step_size, int ybp_max, double mag_limit, int neighbours,
          AtlasOptions options = {});
    ~Atlas();

    // The series in order; empty until createAtlas.
    std::vector<AtlasEntry> atlas;

    // Builds every map of the series, then saves them with save().
    // Throws Error on any failure; a failure while building writes nothing.
    void createAtlas(const FolderChooser& choose_folder);
    void save(const FolderChooser& choose_folder);

    std::vector<int> epochs() const;
    // Working directory / "Atlases" / "Atlas_45N_0k-60k".
    QString default_folder() const;
    // "Map_12k BP.map"; an epoch that shares its thousand with another epoch
    // of the series is named by its exact value in thousands ("Map_12.5k BP.map").
    QString map_file_name(int ybp) const;

    // Reads a built map back (from its spill or written file).
    Map load(std::size_t index) const;

private:
    void build_all(const Catalogue& catalogue);
    void write_entry(AtlasEntry& entry, const QString& folder);

    AtlasOptions options_;
    std::unique_ptr<QTemporaryDir> spill_;
};

// "Map_" + thousands + "k BP.map"; with exact set, a non-whole thousand is
// written as its exact decimal value ("12.5", "0.25").
QString map_file_name_for(int ybp, bool exact);

// The lexical normal form used to compare folder paths: made absolute
// against the working directory, separators folded, "." and ".." resolved
// (links are not followed); an empty path (a cancelled chooser) is ".".
QString normalised_path(const QString& path);

}  // namespace orvane
