#include "command_line.h"
#include "commands.h"
#include "common/error.h"
#include "pattern/pattern_file.h"
#include "search/astrolabe.h"
#include "starmap/map_file.h"

#include <iostream>

namespace orvane::cli {
namespace {

constexpr double kDefaultDistanceTolerance = 3.9;
constexpr double kDefaultAngleTolerance = 0.4;

// The pattern's marker table, refused with the file's name when the search
// cannot use it.
MarkerTable search_markers(const QString& path)
{
    MarkerTable markers = read_pattern_file(path).markers(path);
    try {
        check_search_markers(markers);
    } catch (const Error& error) {
        throw Error(path.toStdString() + ": " + error.what());
    }
    return markers;
}

}  // namespace

// Runs the search of the Astrolabe page: the result file in the working
// directory, the echo on standard output, debug.txt with --debug; then
// prints the result file's name on the error stream.
int run_search(const std::vector<std::string>& words)
{
    const Arguments args(words, {"dist-dev", "ang-dev"}, {"debug"});
    if (args.positional().size() != 2) throw UsageError("search takes a pattern file and a map file");
    const double dist_dev = args.decimal_or("dist-dev", kDefaultDistanceTolerance);
    const double ang_dev = args.decimal_or("ang-dev", kDefaultAngleTolerance);

    const MarkerTable markers = search_markers(QString::fromStdString(args.positional()[0]));
    auto map = std::make_shared<const Map>(read_map_file(QString::fromStdString(args.positional()[1])));

    Astrolabe search(markers, std::move(map), dist_dev, ang_dev, args.has("debug"));
    search.calculate_marker_distances();
    search.calculate_marker_bearings();
    search.calculate();
    std::cout.flush();
    if (!std::cout) throw Error("cannot write to standard output");
    std::cerr << search.filename << '\n';
    return 0;
}

}  // namespace orvane::cli
