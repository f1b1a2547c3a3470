// Drawing either view of a candidate: the Big Dipper of the shipped example
// (found first on the magnitude 4.5 map) over the magnitude 6.5,
// 100-neighbour map, the densest map the views are expected to show.
#include "views/example_result.h"
#include "views/result_scenes.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace orvane {
namespace {

const OpenedResult& example()
{
    static const OpenedResult result = testing::example_over(testing::real_map(6.5, 100));
    return result;
}

// Building the scene and painting it once at its own size, antialiased, as
// a view on the page or an export paints it.
void BM_BuildAndPaint(benchmark::State& state, ResultView view)
{
    const OpenedResult& result = example();
    const SidecarCandidate& best = result.sidecar.by_distance.front();
    for (auto _ : state) {
        const auto scene = make_result_scene(view, result, best);
        QImage image(scene->sceneRect().size().toSize(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        scene->render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["items"] = double(make_result_scene(view, result, best)->items().size());
}

// The same through export_scene: painting, PNG or SVG encoding and the
// atomic write.
void BM_Export(benchmark::State& state, ResultView view, const char* suffix)
{
    const OpenedResult& result = example();
    const SidecarCandidate& best = result.sidecar.by_distance.front();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("view.") + suffix);
    for (auto _ : state) export_scene(*make_result_scene(view, result, best), path);
}

BENCHMARK_CAPTURE(BM_BuildAndPaint, image, ResultView::Image)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(BM_BuildAndPaint, sky, ResultView::Sky)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(BM_Export, image_png, ResultView::Image, "png")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(BM_Export, sky_png, ResultView::Sky, "png")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(BM_Export, sky_svg, ResultView::Sky, "svg")->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace
}  // namespace orvane

// The views need a QApplication on the offscreen platform.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
