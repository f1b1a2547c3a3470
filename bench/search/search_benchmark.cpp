// The windowed, parallel search beside the plain loop on the same inputs:
// real maps of the shipped catalogue and an 8-marker pattern drawn from the
// neighbourhood of Dubhe. tests/search/real_map_search_test.cpp checks that
// both give the same result file on the first of these inputs.
#include "search/astrolabe.h"
#include "search/real_inputs.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sstream>

namespace orvane {
namespace {

// One whole search as the search page runs it: geometry, search, rankings
// and the result file (removed again outside the timing).
void BM_Search(benchmark::State& state, SearchMethod method, unsigned threads, double magnitude, int neighbours,
               double dist_dev, double ang_dev)
{
    const auto map = testing::cached_real_map(magnitude, neighbours);
    const MarkerTable markers = testing::neighbourhood_pattern(
        *map, testing::star_place(*map, testing::kBenchmarkMasterHip), testing::kBenchmarkMarkers);
    QTemporaryDir folder;
    std::ostringstream echo;
    std::size_t complete = 0;
    for (auto _ : state) {
        Astrolabe search(markers, map, dist_dev, ang_dev, false,
                         {.echo = &echo,
                          .working_dir = folder.path(),
                          .date = QDate(2024, 5, 17),
                          .method = method,
                          .threads = threads});
        search.calculate_marker_distances();
        search.calculate_marker_bearings();
        search.calculate();
        complete = search.matches().size();
        state.PauseTiming();
        QDir(folder.path()).remove(QString::fromStdString(search.filename));
        echo.str({});
        state.ResumeTiming();
    }
    state.counters["stars"] = static_cast<double>(map->stars.size());
    state.counters["complete_records"] = static_cast<double>(complete);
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

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
