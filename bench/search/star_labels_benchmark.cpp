// Reading the star label tables compiled into the programs: the resource
// bytes (zlib-compressed by rcc), each table's parse and building the labels.
#include "common/file_bytes.h"
#include "starmap/star_labels.h"

#include <benchmark/benchmark.h>

namespace orvane {
namespace {

const QString kNames = QStringLiteral(":/data/IAU-CSN.txt");
const QString kDesignations = QStringLiteral(":/data/os-bsc/os-bright-star-catalog-hip.utf8");

std::string_view view(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

void BM_ReadResources(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(read_file_bytes(kNames));
        benchmark::DoNotOptimize(read_file_bytes(kDesignations));
    }
}

void BM_ParseIauNames(benchmark::State& state)
{
    const QByteArray bytes = read_file_bytes(kNames);
    for (auto _ : state) benchmark::DoNotOptimize(parse_iau_star_names(view(bytes), "IAU-CSN.txt"));
}

void BM_ParseBrightStars(benchmark::State& state)
{
    const QByteArray bytes = read_file_bytes(kDesignations);
    for (auto _ : state) benchmark::DoNotOptimize(parse_bright_star_designations(view(bytes), "os-bsc"));
}

void BM_LabelsFromTables(benchmark::State& state)
{
    const auto names = parse_iau_star_names(view(read_file_bytes(kNames)), "IAU-CSN.txt");
    const auto designations = parse_bright_star_designations(view(read_file_bytes(kDesignations)), "os-bsc");
    for (auto _ : state) benchmark::DoNotOptimize(StarLabels(names, designations).label(54061));
}

// Everything StarLabels::shipped() does on first use.
void BM_BuildShippedLabels(benchmark::State& state)
{
    for (auto _ : state) {
        const QByteArray names = read_file_bytes(kNames);
        const QByteArray designations = read_file_bytes(kDesignations);
        const StarLabels labels(parse_iau_star_names(view(names), "IAU-CSN.txt"),
                                parse_bright_star_designations(view(designations), "os-bsc"));
        benchmark::DoNotOptimize(labels.label(54061));
    }
}

BENCHMARK(BM_ReadResources)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseIauNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseBrightStars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelsFromTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildShippedLabels)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
