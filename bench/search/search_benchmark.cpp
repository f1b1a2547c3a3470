// The windowed, parallel search beside the plain loop on the same inputs:
// real maps of the shipped catalogue and an 8-marker pattern drawn from the
// neighbourhood of Dubhe. tests/search/real_map_search_test.cpp checks that
// both give the same result file on the first of these inputs. Then the
// search as the tool runs it, the specified search with the verified
// matcher, beside the specified search alone, on the same inputs and on the
// shipped example.
#include "pattern/pattern_file.h"
#include "runs/astrolabe.h"
#include "search/real_inputs.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <optional>
#include <sstream>

namespace orvane {
namespace {

// One whole search a iteration as the search page runs it: geometry,
// search, rankings, the verified matcher when `options` has a radius, the
// result file and its sidecar (removed again outside the timing).
void time_searches(benchmark::State& state, const std::shared_ptr<const Map>& map, const MarkerTable& markers,
                   double dist_dev, double ang_dev, AstrolabeOptions options)
{
    QTemporaryDir folder;
    std::ostringstream echo;
    options.echo = &echo;
    options.working_dir = folder.path();
    options.date = QDate(2024, 5, 17);
    std::size_t complete = 0;
    std::size_t verified = 0;
    for (auto _ : state) {
        Astrolabe search(markers, map, dist_dev, ang_dev, false, options);
        search.calculate_marker_distances();
        search.calculate_marker_bearings();
        search.calculate();
        complete = search.matches().size();
        verified = search.result->verified ? search.result->verified->accepted : 0;
        state.PauseTiming();
        QDir(folder.path()).remove(QString::fromStdString(search.filename));
        QDir(folder.path()).remove(QString::fromStdString(search.sidecar_filename));
        echo.str({});
        state.ResumeTiming();
    }
    state.counters["stars"] = static_cast<double>(map->stars.size());
    state.counters["complete_records"] = static_cast<double>(complete);
    if (options.radius_percent) state.counters["verified_accepted"] = static_cast<double>(verified);
}

// The specified search by either method on the Dubhe pattern, alone or,
// with a radius, beside the verified matcher.
void BM_Search(benchmark::State& state, SearchMethod method, unsigned threads, double magnitude, int neighbours,
               double dist_dev, double ang_dev, std::optional<double> radius_percent = std::nullopt)
{
    const auto map = testing::cached_real_map(magnitude, neighbours);
    const MarkerTable markers = testing::neighbourhood_pattern(
        *map, testing::star_place(*map, testing::kBenchmarkMasterHip), testing::kBenchmarkMarkers);
    AstrolabeOptions options;
    options.method = method;
    options.threads = threads;
    options.radius_percent = radius_percent;
    time_searches(state, map, markers, dist_dev, ang_dev, options);
}

// The shipped example (the Big Dipper, 7 markers) searched as the README's
// first search does it (angle tolerance 1), with the verified matcher at
// `radius_percent` or without it (none), on the pool of every core.
void BM_ExampleSearch(benchmark::State& state, std::optional<double> radius_percent, double magnitude, int neighbours)
{
    const QString path = QStringLiteral(ORVANE_SOURCE_DIR "/examples/big-dipper.ptn");
    const MarkerTable markers = read_pattern_file(path).markers(path);
    AstrolabeOptions options;
    options.radius_percent = radius_percent;
    time_searches(state, testing::cached_real_map(magnitude, neighbours), markers, kDefaultDistanceTolerance, 1.0,
                  options);
}

constexpr auto kPlain = SearchMethod::Plain;
constexpr auto kFast = SearchMethod::Fast;

#define ORVANE_SEARCH_BENCHMARK(name, ...) \
    BENCHMARK_CAPTURE(BM_Search, name, __VA_ARGS__)->Unit(benchmark::kMillisecond)->UseRealTime()

// Magnitude 6.5, 100 neighbours: default and tight tolerances.
ORVANE_SEARCH_BENCHMARK(m65_k100_default_plain, kPlain, 1, 6.5, 100, 3.9, 0.4)->Repetitions(3);
ORVANE_SEARCH_BENCHMARK(m65_k100_default_fast_1thread, kFast, 1, 6.5, 100, 3.9, 0.4)->Repetitions(5);
ORVANE_SEARCH_BENCHMARK(m65_k100_default_fast, kFast, 0, 6.5, 100, 3.9, 0.4)->Repetitions(5);
ORVANE_SEARCH_BENCHMARK(m65_k100_tight_plain, kPlain, 1, 6.5, 100, 0.05, 1.0)->Repetitions(3);
ORVANE_SEARCH_BENCHMARK(m65_k100_tight_fast_1thread, kFast, 1, 6.5, 100, 0.05, 1.0)->Repetitions(5);
ORVANE_SEARCH_BENCHMARK(m65_k100_tight_fast, kFast, 0, 6.5, 100, 0.05, 1.0)->Repetitions(5);
// Magnitude 5.5, 1000 neighbours: the plain loop takes tens of seconds.
ORVANE_SEARCH_BENCHMARK(m55_k1000_default_plain, kPlain, 1, 5.5, 1000, 3.9, 0.4)->Iterations(1)->Repetitions(3);
ORVANE_SEARCH_BENCHMARK(m55_k1000_default_fast_1thread, kFast, 1, 5.5, 1000, 3.9, 0.4)->Repetitions(5);
ORVANE_SEARCH_BENCHMARK(m55_k1000_default_fast, kFast, 0, 5.5, 1000, 3.9, 0.4)->Repetitions(5);
ORVANE_SEARCH_BENCHMARK(m55_k1000_tight_plain, kPlain, 1, 5.5, 1000, 0.05, 1.0)->Iterations(1)->Repetitions(3);
ORVANE_SEARCH_BENCHMARK(m55_k1000_tight_fast_1thread, kFast, 1, 5.5, 1000, 0.05, 1.0)->Repetitions(5);
ORVANE_SEARCH_BENCHMARK(m55_k1000_tight_fast, kFast, 0, 5.5, 1000, 0.05, 1.0)->Repetitions(5);

// The search with both matchers beside the specified search alone (the
// *_default_fast cases above): the first should take at most 1.5 times the
// second.
ORVANE_SEARCH_BENCHMARK(m65_k100_default_both, kFast, 0, 6.5, 100, 3.9, 0.4, kDefaultMatchRadiusPercent)
    ->Iterations(1)
    ->Repetitions(3);
ORVANE_SEARCH_BENCHMARK(m55_k1000_default_both, kFast, 0, 5.5, 1000, 3.9, 0.4, kDefaultMatchRadiusPercent)
    ->Iterations(1)
    ->Repetitions(3);
#define ORVANE_EXAMPLE_BENCHMARK(name, ...) \
    BENCHMARK_CAPTURE(BM_ExampleSearch, name, __VA_ARGS__)->Unit(benchmark::kMillisecond)->UseRealTime()

ORVANE_EXAMPLE_BENCHMARK(example_m55_k100_specified, std::nullopt, 5.5, 100)->Repetitions(5);
ORVANE_EXAMPLE_BENCHMARK(example_m55_k100_both, kDefaultMatchRadiusPercent, 5.5, 100)->Repetitions(5);

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
