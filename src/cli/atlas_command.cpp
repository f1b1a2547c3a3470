#include "command_line.h"
#include "commands.h"
#include "starmap/atlas.h"

#include <QDir>

#include <iostream>

namespace orvane::cli {

// Builds a series exactly as the Star Map page does; the folder is --out
// (created with its parents) instead of a chooser, by default the page's
// default folder.
int run_atlas(const std::vector<std::string>& words)
{
    const Arguments args(words, {"latitude", "from", "to", "step", "magnitude", "neighbours", "catalogue", "out"}, {});
    if (!args.positional().empty()) throw UsageError("unexpected argument '" + args.positional().front() + "'");

    AtlasOptions options;
    options.catalogue_path = QString::fromStdString(args.value("catalogue").value_or("hip_main.dat"));
    options.progress = [](const std::string& key, std::size_t done, std::size_t total) {
        std::cerr << "built " << key << " (" << done << "/" << total << ")\n";
    };
    Atlas atlas(args.integer("latitude", 0, 90), args.integer("from", 0, 1'000'000), args.integer("step", 0, 1'000'000),
                args.integer("to", 0, 1'000'000), args.decimal("magnitude"), args.integer("neighbours", 0, 1'000'000),
                options);
    const auto out = args.value("out");
    atlas.createAtlas([&](const QString& default_folder) {
        const QString folder = out ? QString::fromStdString(*out) : default_folder;
        QDir().mkpath(folder);
        return folder;
    });
    for (const AtlasEntry& entry : atlas.atlas) std::cerr << "wrote " << entry.file.toStdString() << '\n';
    return 0;
}

}  // namespace orvane::cli
