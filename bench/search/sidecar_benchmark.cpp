// The cost of a search's sidecar on the magnitude 6.5, 100-neighbour map of
// the shipped catalogue with the 8-marker pattern of search_benchmark:
//   - BM_Search: the whole search as the Astrolabe page runs it (result
//     file, echo, sidecar);
//   - BM_SidecarAdditions: what the sidecar adds to it on the finished
//     search: fitting every ranked candidate, naming its stars, writing the
//     JSON and claiming and writing the pair's .json;
//   - BM_Sha256OfMapFile: the SHA-256 of the map file's bytes;
//   - BM_OpenResult: opening the sidecar: reading it, the pattern (with a
//     1024 x 768 image) and the map, and checking both files' SHA-256.
#include "common/sha256.h"
#include "pattern/pattern_file.h"
#include "results/opened_result.h"
#include "results/sidecar_json.h"
#include "runs/astrolabe.h"
#include "search/geometry/candidate_fit.h"
#include "search/real_inputs.h"
#include "starmap/map_file.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sstream>

namespace orvane {
namespace {

const std::shared_ptr<const Map>& bench_map()
{
    static const std::shared_ptr<const Map> map = testing::real_map(6.5, 100);
    return map;
}

MarkerTable bench_markers()
{
    const Map& map = *bench_map();
    return testing::neighbourhood_pattern(map, testing::star_place(map, testing::kBenchmarkMasterHip),
                                          testing::kBenchmarkMarkers);
}

// One whole search in `folder`, its files named after `date`.
std::unique_ptr<Astrolabe> search_in(const QString& folder, std::ostream& echo, SearchInputs inputs = {})
{
    auto search = std::make_unique<Astrolabe>(
        bench_markers(), bench_map(), 3.9, 0.4, false,
        AstrolabeOptions{.echo = &echo, .working_dir = folder, .date = QDate(2024, 5, 17), .inputs = inputs});
    search->calculate_marker_distances();
    search->calculate_marker_bearings();
    search->calculate();
    return search;
}

void remove_files_of(const QString& folder, const Astrolabe& search)
{
    QDir(folder).remove(QString::fromStdString(search.filename));
    QDir(folder).remove(QString::fromStdString(search.sidecar_filename));
}

void BM_Search(benchmark::State& state)
{
    QTemporaryDir folder;
    std::ostringstream echo;
    for (auto _ : state) {
        const auto search = search_in(folder.path(), echo);
        state.PauseTiming();
        remove_files_of(folder.path(), *search);
        echo.str({});
        state.ResumeTiming();
    }
}

// The fit of every ranked candidate, as run_search computes it.
std::size_t fit_all(const SearchResult& result)
{
    std::size_t fitted = 0;
    for (const RankedCandidate& candidate : result.candidates) {
        std::vector<Star> stars;
        MarkerTable markers;
        for (std::size_t m = 0; m < candidate.stars.size(); ++m) {
            if (!candidate.stars[m]) continue;
            stars.push_back(result.map->stars[*candidate.stars[m]]);
            markers.push_back(result.markers[m]);
        }
        fitted += fit_candidate(stars, markers).has_value();
    }
    return fitted;
}

void BM_SidecarAdditions(benchmark::State& state)
{
    QTemporaryDir folder;
    std::ostringstream echo;
    const auto search = search_in(folder.path(), echo);
    const QString path = QDir(folder.path()).filePath("claimed.json");
    for (auto _ : state) {
        benchmark::DoNotOptimize(fit_all(*search->result));
        const ResultSidecar sidecar = sidecar_of(*search->result, {}, "2024-05-17T10:00:00Z");
        const std::string text = sidecar_json(sidecar);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered) ||
            file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
            state.SkipWithError("cannot write the sidecar");
            break;
        }
        file.close();
        state.PauseTiming();
        file.remove();
        state.ResumeTiming();
    }
}

void BM_Sha256OfMapFile(benchmark::State& state)
{
    const QByteArray bytes = encode_map(*bench_map());
    for (auto _ : state) benchmark::DoNotOptimize(sha256_hex(bytes));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
}

void BM_OpenResult(benchmark::State& state)
{
    QTemporaryDir folder;
    const QDir dir(folder.path());
    PatternFile pattern{bench_markers(), QImage(1024, 768, QImage::Format_RGB32)};
    for (int y = 0; y < pattern.image->height(); ++y) {
        for (int x = 0; x < pattern.image->width(); ++x) pattern.image->setPixel(x, y, qRgb(x % 256, y % 256, 90));
    }
    write_pattern_file(pattern, dir.filePath("bench.ptn"));
    write_map_file(*bench_map(), dir.filePath("bench.map"));
    SearchInputs inputs;
    read_pattern_file(dir.filePath("bench.ptn"), &inputs.pattern.sha256);
    read_map_file(dir.filePath("bench.map"), &inputs.map.sha256);
    inputs.pattern.path = "bench.ptn";
    inputs.map.path = "bench.map";
    inputs.image = ImageSize{1024, 768};
    std::ostringstream echo;
    const auto search = search_in(folder.path(), echo, inputs);
    const QString sidecar = dir.filePath(QString::fromStdString(search->sidecar_filename));
    for (auto _ : state) benchmark::DoNotOptimize(open_result(sidecar));
}

BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SidecarAdditions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sha256OfMapFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenResult)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
