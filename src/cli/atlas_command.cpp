#include "command_line.h"
#include "commands.h"
#include "common/error.h"
#include "starmap/atlas.h"

#include <QDir>

#include <atomic>
#include <csignal>
#include <iostream>

namespace orvane::cli {
namespace {

// The signal that asked the series to stop, or 0.
std::atomic<int> stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void remember_stop_signal(int signal)
{
    stop_signal = signal;
}

// While it lives, Ctrl-C (SIGINT) and SIGTERM ask the series to stop
// between maps instead of ending the process, so that its temporary
// files are removed; the previous handlers come back afterwards.
class StopOnSignals {
public:
    StopOnSignals()
    {
        stop_signal = 0;
        struct sigaction action {};
        action.sa_handler = remember_stop_signal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previous_interrupt_);
        sigaction(SIGTERM, &action, &previous_terminate_);
    }
    ~StopOnSignals()
    {
        sigaction(SIGINT, &previous_interrupt_, nullptr);
        sigaction(SIGTERM, &previous_terminate_, nullptr);
    }
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

private:
    struct sigaction previous_interrupt_ {};
    struct sigaction previous_terminate_ {};
};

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
// default folder. Ctrl-C or SIGTERM stops it between maps with nothing
// written; the exit status is then 128 + the signal's number.
int run_atlas(const std::vector<std::string>& words)
{
    const Arguments args(words, {"latitude", "from", "to", "step", "magnitude", "neighbours", "catalogue", "out"}, {});
    if (!args.positional().empty()) throw UsageError("unexpected argument '" + args.positional().front() + "'");

    AtlasOptions options;
    options.base_folder = QDir::currentPath();
    options.catalogue_path = QString::fromStdString(args.value("catalogue").value_or("hip_main.dat"));
    options.progress = [](const std::string& key, std::size_t done, std::size_t total) {
        std::cerr << "built " << key << " (" << done << "/" << total << ")\n";
    };
    options.cancelled = [] { return stop_signal != 0; };
    const SeriesSettings settings{.latitude = args.integer("latitude", 0, 90),
                                  .ybp_min = args.integer("from", 0, 1'000'000),
                                  .ybp_max = args.integer("to", 0, 1'000'000),
                                  .step_size = args.integer("step", 0, 1'000'000),
                                  .mag_limit = args.decimal("magnitude"),
                                  .neighbours = args.integer("neighbours", 0, 1'000'000)};
    StopOnSignals stop;
    Atlas atlas(settings, options);
    try {
        atlas.createAtlas(questions_for(args.value("out")));
    } catch (const Cancelled& stopped) {
        std::cerr << "orvane-cli atlas: " << stopped.what() << '\n';
        return 128 + (stop_signal != 0 ? stop_signal.load() : SIGINT);
    }
    for (const AtlasEntry& entry : atlas.atlas) std::cerr << "wrote " << entry.file.toStdString() << '\n';
    return 0;
}

}  // namespace orvane::cli
