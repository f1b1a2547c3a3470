// The verified matcher with its spatial index beside the plain twin that
// scans every star (tests/search/verified_matcher_test.cpp checks that both
// give the same candidates), on real maps of the shipped catalogue and an
// 8-marker pattern of real stars: the Big Dipper and Muscida (o UMa), as a
// photograph towards their centroid shows them.
#include "search/real_inputs.h"
#include "search/sky_projection.h"
#include "search/verified_matcher.h"

#include <benchmark/benchmark.h>

namespace orvane {
namespace {

void BM_Verified(benchmark::State& state, StarLookup lookup, unsigned threads, double magnitude, int neighbours)
{
    const auto map = testing::cached_real_map(magnitude, neighbours);
    const std::vector<testing::SkyPoint> stars =
        testing::positions_in(*map, {54061, 53910, 58001, 59774, 62956, 65378, 67301, 41704});
    const MarkerTable markers =
        number_markers(testing::project_gnomonic(testing::centroid(stars), stars, 3000, 2000, 2000));
    std::size_t accepted = 0;
    for (auto _ : state) {
        accepted = find_verified_matches(*map, markers, {.threads = threads, .lookup = lookup}).accepted;
    }
    state.counters["stars"] = static_cast<double>(map->stars.size());
    state.counters["accepted"] = static_cast<double>(accepted);
}

constexpr auto kIndex = StarLookup::Index;
constexpr auto kScan = StarLookup::Scan;

#define ORVANE_VERIFIED_BENCHMARK(name, ...) \
    BENCHMARK_CAPTURE(BM_Verified, name, __VA_ARGS__)->Unit(benchmark::kMillisecond)->UseRealTime()

// The plain twin scans the map for every marker of every pair: the
// magnitude 4.5 map keeps it to seconds.
ORVANE_VERIFIED_BENCHMARK(m45_k100_scan, kScan, 1, 4.5, 100)->Iterations(1)->Repetitions(3);
ORVANE_VERIFIED_BENCHMARK(m45_k100_index_1thread, kIndex, 1, 4.5, 100)->Repetitions(5);
ORVANE_VERIFIED_BENCHMARK(m45_k100_index, kIndex, 0, 4.5, 100)->Repetitions(5);
ORVANE_VERIFIED_BENCHMARK(m65_k100_index_1thread, kIndex, 1, 6.5, 100)->Repetitions(5);
ORVANE_VERIFIED_BENCHMARK(m65_k100_index, kIndex, 0, 6.5, 100)->Repetitions(5);
ORVANE_VERIFIED_BENCHMARK(m55_k1000_index, kIndex, 0, 5.5, 1000)->Repetitions(5);

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
