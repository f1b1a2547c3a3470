// Building one map and reading its file, on the real catalogue at the
// tool's limits. The all-pairs neighbour method runs beside the grid on the
// same input; tests/starmap checks that both give identical tables.
#include "starmap/atlas.h"
#include "starmap/map.h"
#include "starmap/map_file.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace orvane;

const Catalogue& real_catalogue()
{
    static const Catalogue catalogue = Catalogue::read(ORVANE_CATALOGUE_PATH);
    return catalogue;
}

Map stars_at_limits(int latitude, double magnitude, int neighbours)
{
    Map map(0, AtlasParameters::of({.latitude = latitude, .mag_limit = magnitude, .neighbours = neighbours}));
    map.read_stars(real_catalogue());
    return map;
}

// Args: neighbours, magnitude limit x 10.
void build_tables(benchmark::State& state, NeighbourMethod method)
{
    Map map = stars_at_limits(0, static_cast<double>(state.range(1)) / 10, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        map.build_tables(method);
        benchmark::DoNotOptimize(map.distances().data());
    }
    state.counters["stars"] = static_cast<double>(map.stars.size());
}

void BM_MapTables_Grid(benchmark::State& state)
{
    build_tables(state, NeighbourMethod::Grid);
}
void BM_MapTables_AllPairs(benchmark::State& state)
{
    build_tables(state, NeighbourMethod::AllPairs);
}

BENCHMARK(BM_MapTables_Grid)->Args({100, 65})->Args({1000, 55})->Args({5000, 65})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapTables_AllPairs)->Args({100, 65})->Args({1000, 55})->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReadMapFile(benchmark::State& state)
{
    Map map = stars_at_limits(0, 6.5, 100);
    map.build_tables();
    QTemporaryDir dir;
    const QString path = dir.filePath("Map_0k BP.map");
    write_map_file(map, path);
    for (auto _ : state) {
        benchmark::DoNotOptimize(read_map_file(path).stars.size());
    }
    state.counters["bytes"] = static_cast<double>(QFile(path).size());
    state.counters["bytes_per_entry"] =
        static_cast<double>(QFile(path).size()) / static_cast<double>(map.stars.size() * map.row_size());
}
BENCHMARK(BM_ReadMapFile)->Unit(benchmark::kMillisecond);

void BM_ParseCatalogue(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(Catalogue::read(ORVANE_CATALOGUE_PATH).entries().size());
}
BENCHMARK(BM_ParseCatalogue)->Unit(benchmark::kMillisecond);

PositionModel model_arg(std::int64_t arg)
{
    return arg == 1 ? PositionModel::Rigorous : PositionModel::Classic;
}

// The page's default series (121 maps, 0 to 60 000 ybp in steps of 500),
// parsed, built in parallel and written; args: magnitude limit x 10, model
// (0 classic, 1 rigorous).
void BM_AtlasSeries(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        AtlasOptions options;
        options.base_folder = dir.path();
        options.catalogue_path = QStringLiteral(ORVANE_CATALOGUE_PATH);
        const SeriesSettings settings{.latitude = 45,
                                      .ybp_min = 0,
                                      .ybp_max = 60000,
                                      .step_size = 500,
                                      .mag_limit = static_cast<double>(state.range(0)) / 10,
                                      .neighbours = 100,
                                      .model = model_arg(state.range(1))};
        Atlas atlas(settings, options);
        SaveQuestions ask;
        ask.offers_default_folder = false;
        ask.choose_folder = [&](const QString&) { return dir.path(); };
        atlas.createAtlas(ask);
        benchmark::DoNotOptimize(atlas.atlas.size());
    }
}

// The disk-space estimate the Star Map page computes on its GUI thread
// before every build: the catalogue read and each epoch's stars counted.
void BM_SeriesEstimate(benchmark::State& state)
{
    AtlasOptions options;
    options.catalogue_path = QStringLiteral(ORVANE_CATALOGUE_PATH);
    const Atlas series(
        {.latitude = 45, .ybp_min = 0, .ybp_max = 60000, .step_size = 500, .mag_limit = 6.5, .neighbours = 100},
        options);
    for (auto _ : state) benchmark::DoNotOptimize(series.estimated_bytes());
}
BENCHMARK(BM_SeriesEstimate)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_AtlasSeries)->Args({45, 0})->Args({65, 0})->Unit(benchmark::kMillisecond)->Iterations(1);
// Classic against rigorous, the default series, repeated for a median.
BENCHMARK(BM_AtlasSeries)
    ->Args({45, 0})
    ->Args({45, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// One map at the tool's magnitude limit, stars and tables (100 neighbours,
// 30 000 ybp) from the parsed catalogue; arg: model (0 classic, 1 rigorous).
void BM_MapAtLimit(benchmark::State& state)
{
    const SeriesSettings settings{
        .latitude = 45, .mag_limit = 6.5, .neighbours = 100, .model = model_arg(state.range(0))};
    const AtlasParameters parameters = AtlasParameters::of(settings);
    for (auto _ : state) {
        Map map(30000, parameters);
        map.createMap(real_catalogue());
        benchmark::DoNotOptimize(map.distances().data());
    }
}
BENCHMARK(BM_MapAtLimit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
