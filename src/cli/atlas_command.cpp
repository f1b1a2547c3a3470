#include "command_line.h"
#include "commands.h"
#include "common/error.h"
#include "progress_line.h"
#include "starmap/atlas.h"
#include "stop_on_signals.h"

#include <QDir>

#include <iostream>

namespace orvane::cli {
namespace {

// --out names the folder itself, so nothing is created for a chooser; a
// folder holding maps of another series is refused, as there is nobody to ask.
SaveQuestions questions_for(const std::optional<std::string>& out)
{
    SaveQuestions ask;
    ask.offers_default_folder = !out;
    ask.choose_folder = [out](const QString& default_folder) {
        const QString folder = out ? QString::fromStdString(*out) : default_folder;
        if (!QDir().mkpath(folder)) throw Error(folder.toStdString() + ": cannot create the folder");
        return folder;
    };
    return ask;
}

}  // namespace

// Builds a series exactly as the Star Map page does; the folder is --out
// (created with its parents) instead of a chooser, by default the page's
// default folder. Ctrl-C or SIGTERM (listened for by cli_main) stops it
// between maps with nothing written; the exit status is then 128 + the
// signal's number. Once the maps are in place it finishes. On a terminal
// a progress line counts the maps built, then the maps written, in place of
// the "built" lines.
int run_atlas(const std::vector<std::string>& words)
{
    const Arguments args(
        words, {"latitude", "from", "to", "step", "magnitude", "neighbours", "catalogue", "out", "model"}, {});
    if (!args.positional().empty()) throw UsageError("unexpected argument '" + args.positional().front() + "'");

    AtlasOptions options;
    options.base_folder = QDir::currentPath();
    options.catalogue_path = QString::fromStdString(args.value("catalogue").value_or("hip_main.dat"));
    ProgressLine line("maps built, then written", std::cerr);
    options.progress = [&line](const std::string& key, std::size_t done, std::size_t total) {
        if (line.enabled()) {
            line.draw(done, 2 * total);
        } else {
            std::cerr << "built " << key << " (" << done << "/" << total << ")\n";
        }
    };
    options.written = [&line](std::size_t done, std::size_t total) { line.draw(total + done, 2 * total); };
    options.cancelled = [] { return StopOnSignals::stop_requested(); };
    const SeriesSettings settings{.latitude = args.integer("latitude", -90, 90),
                                  .ybp_min = args.integer("from", 0, 1'000'000),
                                  .ybp_max = args.integer("to", 0, 1'000'000),
                                  .step_size = args.integer("step", 0, 1'000'000),
                                  .mag_limit = args.decimal("magnitude"),
                                  .neighbours = args.integer("neighbours", 0, 1'000'000),
                                  .model = position_model_option(args)};
    Atlas atlas(settings, options);  // refuses settings no series can have, before any word about them
    if (const auto out = args.value("out")) atlas.refuse_unplaceable_maps(QString::fromStdString(*out));
    if (settings.step_size == 0 && settings.ybp_max > settings.ybp_min) {
        std::cerr << "orvane-cli atlas: a step of 0 builds one map, at the first year\n";
    }
    try {
        atlas.createAtlas(questions_for(args.value("out")));
    } catch (const Cancelled& stopped) {
        line.finish();
        std::cerr << "orvane-cli atlas: " << stopped.what() << '\n';
        return StopOnSignals::exit_status();
    }
    StopOnSignals::outputs_committed();
    line.finish();
    for (const AtlasEntry& entry : atlas.atlas) std::cerr << "wrote " << entry.file.toStdString() << '\n';
    return 0;
}

}  // namespace orvane::cli
