#include "command_line.h"
#include "commands.h"
#include "common/error.h"
#include "common/exclusive_files.h"
#include "common/number_text.h"
#include "progress_line.h"
#include "results/atlas_result_files.h"
#include "runs/atlas_search.h"
#include "search/settings.h"
#include "search_options.h"
#include "stop_on_signals.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <iostream>

namespace orvane::cli {
namespace {

// An explicit output file that exists is refused before any work.
QString new_output(const Arguments& args, const std::string& name)
{
    const QString path = QString::fromStdString(args.value(name).value_or(std::string()));
    if (!path.isEmpty()) refuse_existing_output(path);
    return path;
}

// The path as the file system resolves it: its folder's links followed,
// "." and ".." gone (the file itself need not exist).
QString resolved(const QString& path)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    const QString base = folder.exists() ? folder.canonicalFilePath() : folder.absoluteFilePath();
    const QFileInfo within(QDir(base).filePath(file.fileName()));
    if (within.exists()) return within.canonicalFilePath();
    return within.isSymLink() ? within.symLinkTarget() : within.absoluteFilePath();
}

// --json and --csv naming one file, however spelt, is refused before any work.
void refuse_one_file_for_both(const Arguments& args)
{
    const auto json = args.value("json");
    const auto csv = args.value("csv");
    if (!json || !csv || resolved(QString::fromStdString(*json)) != resolved(QString::fromStdString(*csv))) return;
    throw UsageError("--json " + *json + " and --csv " + *csv + " name the same file");
}

void print_best_epoch(const AtlasResult& result)
{
    const AtlasEpoch* best = best_epoch(result);
    if (!best) {
        std::cout << "no epoch has a verified candidate\n";
        return;
    }
    std::cout << "best epoch: " << best->ybp << " BP (" << best->map << "), ";
    if (best->best->chance) std::cout << "log10_expected " << format_double(best->best->chance->log10_expected) << ", ";
    std::cout << "rms_fraction " << format_double(best->best->fit->rms_fraction) << '\n';
    std::string labels;
    for (const SidecarStar& star : best->best->stars) labels += (labels.empty() ? "" : "; ") + star.label;
    std::cout << "stars: " << labels << (best->best->mirrored ? " (in the mirror image)" : "") << '\n';
}

}  // namespace

// Searches every map of an atlas folder with one pattern and writes the
// atlas result: the dated JSON and CSV pair in the working directory, or
// the files --json and --csv name (only those given). Names any map
// skipped and the files written on the error stream, then prints the best
// epoch and its stars on standard output. On a terminal a progress line counts the maps
// searched. Ctrl-C or SIGTERM (listened for by cli_main) stops the sweep
// with no file written; the exit status is then 128 + the signal's number.
int run_sweep(const std::vector<std::string>& words)
{
    const Arguments args(words, {"dist-dev", "ang-dev", "radius", "json", "csv", kChanceOption, kSeedOption},
                         {"mirror"}, {kChanceFromOption});
    if (args.positional().size() != 2) throw UsageError("sweep takes a pattern file and an atlas folder");
    AtlasSettings settings{setting_option(args, "dist-dev", kDefaultDistanceTolerance, checked_tolerance),
                           setting_option(args, "ang-dev", kDefaultAngleTolerance, checked_tolerance),
                           setting_option(args, "radius", kDefaultMatchRadiusPercent, checked_radius)};
    settings.mirror = args.has("mirror");
    ChanceTestRequest chance = chance_test_options(args);
    const std::vector<NamedTrialsPart> parts = chance_parts(args);
    refuse_one_file_for_both(args);
    const QString json = new_output(args, "json");
    const QString csv = new_output(args, "csv");

    SearchInputs inputs;
    const MarkerTable markers = search_markers(QString::fromStdString(args.positional()[0]), inputs);
    if (!parts.empty()) {
        // Parts that disagree with one another or with these settings are
        // refused before any map is read; the maps they searched are
        // compared with those the sweep reads once it has read them.
        const TrialsPart& first = parts.front().part;
        chance = merged_chance_test(parts, inputs.pattern, first.maps, first.skipped, settings.radius_percent,
                                    settings.mirror);
    }
    ProgressLine line("maps searched", std::cerr);
    AtlasSearchHooks hooks;
    hooks.progress = [&line](std::size_t done, std::size_t total) { line.draw(done, total); };
    hooks.cancelled = [] { return StopOnSignals::stop_requested(); };
    AtlasResult result;
    try {
        result = run_atlas_search({inputs.pattern, markers, inputs.image}, QString::fromStdString(args.positional()[1]),
                                  settings, hooks, chance);
    } catch (const Cancelled& stopped) {
        line.finish();
        std::cerr << "orvane-cli sweep: " << stopped.what() << '\n';
        return StopOnSignals::exit_status();
    }
    line.finish();
    if (!parts.empty()) {
        // Refuses a part that searched other maps than these.
        merged_chance_test(parts, inputs.pattern, result.maps, file_names(result.skipped), settings.radius_percent,
                           settings.mirror);
    }
    const AtlasResultFiles written = json.isEmpty() && csv.isEmpty()
                                         ? write_atlas_result_pair(result, QDir::currentPath(), QDate::currentDate())
                                         : write_atlas_result_files(result, json, csv);
    StopOnSignals::outputs_committed();
    for (const AtlasSkippedFile& skipped : result.skipped) std::cerr << "skipped " << skipped.message << '\n';
    // The files as given, or the dated pair's names in the working directory.
    const bool named = !json.isEmpty() || !csv.isEmpty();
    for (const QString& file : {written.json, written.csv}) {
        if (!file.isEmpty()) std::cerr << (named ? file : QFileInfo(file).fileName()).toStdString() << '\n';
    }
    print_best_epoch(result);
    return 0;
}

}  // namespace orvane::cli
