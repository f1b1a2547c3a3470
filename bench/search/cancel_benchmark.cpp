// How soon a search stops when asked to: the time from setting the stop
// flag to the search call returning (with Cancelled), on the tool's largest
// map (magnitude 6.5, 1000 neighbours) with the Dubhe pattern, the flag set
// a tenth of the way into the masters or into the verified matcher's
// anchors. Manual time: each iteration reports only that latency; read the
// median of the repetitions.
#include "common/error.h"
#include "search/astrolabe.h"
#include "search/real_inputs.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <sstream>
#include <thread>

namespace orvane {
namespace {

using Clock = std::chrono::steady_clock;

enum class Phase { Masters, Anchors };

void BM_CancelLatency(benchmark::State& state, Phase phase, unsigned threads)
{
    const auto map = testing::cached_real_map(6.5, 1000);
    const MarkerTable markers = testing::neighbourhood_pattern(
        *map, testing::star_place(*map, testing::kBenchmarkMasterHip), testing::kBenchmarkMarkers);
    const std::size_t masters = map->stars.size();
    const std::size_t stop_at = (phase == Phase::Masters ? 0 : masters) + masters / 10;
    QTemporaryDir folder;
    bool all_cancelled = true;
    for (auto _ : state) {
        std::atomic<bool> reached{false};
        std::atomic<bool> stop{false};
        std::ostringstream echo;
        AstrolabeOptions options{.echo = &echo, .working_dir = folder.path(), .date = QDate(2024, 5, 17)};
        options.threads = threads;
        options.cancelled = [&stop] { return stop.load(); };
        options.progress = [&](std::size_t done, std::size_t) {
            if (done >= stop_at) reached = true;
        };
        Clock::time_point returned;
        bool cancelled = false;
        std::thread search([&] {
            Astrolabe astrolabe(markers, map, kDefaultDistanceTolerance, kDefaultAngleTolerance, false, options);
            astrolabe.calculate_marker_distances();
            astrolabe.calculate_marker_bearings();
            try {
                astrolabe.calculate();
            } catch (const Cancelled&) {
                cancelled = true;
            }
            returned = Clock::now();
        });
        while (!reached) std::this_thread::sleep_for(std::chrono::microseconds(200));
        const Clock::time_point asked = Clock::now();
        stop = true;
        search.join();
        all_cancelled = all_cancelled && cancelled;
        state.SetIterationTime(std::chrono::duration<double>(returned - asked).count());
    }
    if (!all_cancelled) state.SkipWithError("a search finished before it was stopped");
    state.counters["stars"] = static_cast<double>(masters);
}

#define ORVANE_CANCEL_BENCHMARK(name, ...)                 \
    BENCHMARK_CAPTURE(BM_CancelLatency, name, __VA_ARGS__) \
        ->Unit(benchmark::kMillisecond)                    \
        ->UseManualTime()                                  \
        ->Iterations(1)                                    \
        ->Repetitions(9)                                   \
        ->ReportAggregatesOnly(true)

ORVANE_CANCEL_BENCHMARK(m65_k1000_masters, Phase::Masters, 0);
ORVANE_CANCEL_BENCHMARK(m65_k1000_anchors, Phase::Anchors, 0);

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
