// Searches on maps of the shipped catalogue: a real constellation is found,
// and the two methods write the same files.
#include "common/error.h"
#include "pattern/pattern_file.h"
#include "results/result_sidecar.h"
#include "runs/astrolabe.h"
#include "search/geometry/pattern_geometry.h"
#include "search/real_inputs.h"
#include "search/search_result.h"
#include "search/sky_projection.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace orvane {
namespace {

using testing::read_whole_file;
using testing::ScratchDir;

using testing::kBigDipper;

// The labels of the Big Dipper's stars, Dubhe first as in kBigDipper, and
// as the shipped example marks them, Megrez first.
const std::vector<std::string> kBigDipperLabels = {"Dubhe (α UMa)",  "Merak (β UMa)",  "Phecda (γ UMa)",
                                                   "Megrez (δ UMa)", "Alioth (ε UMa)", "Mizar (ζ UMa)",
                                                   "Alkaid (η UMa)"};
const std::vector<std::string> kExampleLabels = {"Megrez (δ UMa)", "Dubhe (α UMa)", "Merak (β UMa)", "Phecda (γ UMa)",
                                                 "Alioth (ε UMa)", "Mizar (ζ UMa)", "Alkaid (η UMa)"};

// Draws stars of the map as the user would mark them on a photograph:
// about the first star, north up, east to the left, in whole pixels.
MarkerTable drawn_pattern(const Map& map, const std::vector<std::int32_t>& hips)
{
    std::vector<testing::SkyPoint> points;
    for (const std::int32_t hip : hips) {
        const Star& star = map.stars[testing::star_place(map, hip)];
        EXPECT_EQ(star.hip, hip) << "missing from the map";
        points.push_back({star.cal_ra, star.cal_de});
    }
    return number_markers(testing::project_gnomonic(points.front(), points, 10'000, 6000, 6000));
}

struct SearchFiles {
    QByteArray result;
    QByteArray debug;
    std::string echo;
};

SearchFiles run_search(const MarkerTable& markers, std::shared_ptr<const Map> map, double dist_dev, double ang_dev,
                       bool debug, SearchMethod method,
                       std::optional<double> radius_percent = kDefaultMatchRadiusPercent)
{
    ScratchDir scratch;
    std::ostringstream echo;
    Astrolabe search(markers, std::move(map), dist_dev, ang_dev, debug,
                     {.echo = &echo,
                      .working_dir = scratch.path(),
                      .date = QDate(2024, 5, 17),
                      .method = method,
                      .radius_percent = radius_percent});
    search.calculate_marker_distances();
    search.calculate_marker_bearings();
    search.calculate();
    return {read_whole_file(scratch.file(QString::fromStdString(search.filename))),
            debug ? read_whole_file(scratch.file("debug.txt")) : QByteArray(), echo.str()};
}

// The photograph's projection stretches Alkaid's distance from Dubhe by
// 0.33 units of Dubhe-Merak; a distance tolerance of 0.5 absorbs that. (With
// the default 3.9, Alioth, nearer and in almost the same direction, fits
// Alkaid's marker first and holds it.)
TEST(RealMapSearch, FindsTheBigDipperAtTheTop)
{
    const auto map = testing::real_map(4.5, 100);
    const SearchFiles files = run_search(drawn_pattern(*map, kBigDipper), map, 0.5, 0.4, false, SearchMethod::Fast);
    const std::string best = files.echo.substr(0, files.echo.find('\n'));
    EXPECT_EQ(best.find("'Matches': 5,"), std::string("{").size()) << best;
    EXPECT_NE(best.find("'Marker 1': '54061', 'Marker 2': '53910'"), std::string::npos) << best;
    for (std::size_t k = 2; k < kBigDipper.size(); ++k) {
        const std::string entry = "'Marker " + std::to_string(k + 1) + "': '" + std::to_string(kBigDipper[k]) + "'";
        EXPECT_NE(best.find(entry), std::string::npos) << entry << " in " << best;
    }
}

// The search as data names the star of every marker of the best candidate,
// and its record texts are the lines of the result file.
TEST(RealMapSearch, TheResultNamesTheStarOfEveryMarker)
{
    const auto map = testing::real_map(4.5, 100);
    const MarkerTable markers = drawn_pattern(*map, kBigDipper);
    const SearchResult result = orvane::run_search(markers, map, {.dist_dev = 0.5, .ang_dev = 0.4});
    ASSERT_FALSE(result.by_distance.empty());
    const RankedCandidate& best = result.candidate(result.by_distance.front());
    ASSERT_EQ(best.stars.size(), kBigDipper.size());
    for (std::size_t k = 0; k < kBigDipper.size(); ++k) {
        ASSERT_TRUE(best.stars[k].has_value()) << k;
        EXPECT_EQ(map->stars[*best.stars[k]].hip, kBigDipper[k]) << "marker " << k + 1;
    }
    const SearchFiles files = run_search(markers, map, 0.5, 0.4, false, SearchMethod::Fast);
    std::string echo;
    for (const std::size_t place : result.by_distance) echo += result.record_text(place) + "\n";
    EXPECT_EQ(echo, files.echo);
    ASSERT_TRUE(best.fit.has_value());
    EXPECT_LT(best.fit->rms_fraction, 0.05);
    EXPECT_EQ(best.fit->residual_px.size(), kBigDipper.size());
    EXPECT_THROW(result.candidate(result.records.size()), Error);
}

// The sidecar's best candidate names its stars as a reader of the sky
// would, carries each star's residual and keeps the search's rank order.
TEST(RealMapSearch, TheSidecarNamesTheStarsOfTheBestCandidate)
{
    const auto map = testing::real_map(4.5, 100);
    const MarkerTable markers = drawn_pattern(*map, kBigDipper);
    const SearchResult result = orvane::run_search(markers, map, {.dist_dev = 0.5, .ang_dev = 0.4});
    const ResultSidecar sidecar = sidecar_of(result, {}, "2024-05-17T10:00:00Z");
    ASSERT_EQ(sidecar.by_distance.size(), result.by_distance.size());
    ASSERT_EQ(sidecar.by_angle.size(), result.by_angle.size());
    const SidecarCandidate& best = sidecar.by_distance.front();
    EXPECT_EQ(best.rank, 1);
    EXPECT_EQ(sidecar.by_distance.back().rank, int(sidecar.by_distance.size()));
    const std::vector<std::string>& labels = kBigDipperLabels;
    ASSERT_EQ(best.stars.size(), labels.size());
    for (std::size_t k = 0; k < labels.size(); ++k) {
        EXPECT_EQ(best.stars[k].label, labels[k]);
        EXPECT_EQ(best.stars[k].hip, kBigDipper[k]);
        EXPECT_EQ(best.stars[k].x, markers[k].x);
        ASSERT_TRUE(best.stars[k].residual_px.has_value());
        EXPECT_LT(*best.stars[k].residual_px, 0.05 * 6000);
    }
    ASSERT_TRUE(best.fit.has_value());
    EXPECT_EQ(best.fit->rms_fraction, result.candidate(result.by_distance.front()).fit->rms_fraction);
    EXPECT_EQ(sidecar.map.ybp, map->ybp);
    EXPECT_EQ(sidecar.map.neighbours, 100);
    EXPECT_EQ(sidecar.tool.rfind("orvane ", 0), 0u);
}

// The shipped example (examples/make_big_dipper.py) is the Big Dipper as a
// hand would mark it, turned by 30 degrees: the search as the README's first
// search runs it (angle tolerance 1) ranks it first, named, with a close fit.
TEST(RealMapSearch, TheShippedExampleIsFoundFirst)
{
    const QString path = QStringLiteral(ORVANE_SOURCE_DIR "/examples/big-dipper.ptn");
    const PatternFile example = read_pattern_file(path);
    ASSERT_TRUE(example.image.has_value());
    const auto map = testing::real_map(4.5, 100);
    const SearchResult result = orvane::run_search(example.markers(path), map, {.ang_dev = 1});
    const ResultSidecar sidecar = sidecar_of(result, {}, "2026-12-16T00:00:00Z");
    ASSERT_FALSE(sidecar.by_distance.empty());
    const SidecarCandidate& best = sidecar.by_distance.front();
    const std::vector<std::string>& labels = kExampleLabels;
    ASSERT_EQ(best.stars.size(), labels.size());
    for (std::size_t k = 0; k < labels.size(); ++k) EXPECT_EQ(best.stars[k].label, labels[k]) << "marker " << k + 1;
    ASSERT_TRUE(best.fit.has_value());
    EXPECT_LT(best.fit->rms_fraction, 0.05);
    EXPECT_NEAR(best.fit->rotation_deg, 30, 1);
}

// The shipped example reflected left to right: the verified matcher finds
// the Big Dipper in it only when it also searches the mirror image, and
// then first, marked mirrored. Drawn as the image view draws a mirrored
// candidate, its stars land on the reflected example's own markers, each
// at its fit's residual. The example as drawn, searched with the mirror
// image too, still has its unmirrored Dipper first.
TEST(RealMapSearch, TheReflectedExampleIsFoundOnlyInTheMirrorImage)
{
    const QString path = QStringLiteral(ORVANE_SOURCE_DIR "/examples/big-dipper.ptn");
    const MarkerTable example = read_pattern_file(path).markers(path);
    const auto map = testing::real_map(4.5, 100);
    const auto is_the_dipper = [&](const VerifiedCandidate& candidate) {
        std::vector<std::string> labels;
        const SidecarCandidate named = verified_sidecar_candidate(*map, example, candidate, 1);
        for (const SidecarStar& star : named.stars) labels.push_back(star.label);
        return labels == kExampleLabels;
    };
    const struct {
        bool reflected;
        bool mirror;
        std::optional<bool> dipper_first_mirrored;  // none: the Dipper is not among the candidates
    } cases[] = {{true, false, std::nullopt}, {true, true, true}, {false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.reflected ? "reflected" : "as drawn") + (c.mirror ? ", mirror" : ""));
        const MarkerTable markers = c.reflected ? mirrored_markers(example) : example;
        const VerifiedMatches found =
            find_verified_matches(*map, markers, {.radius_percent = kDefaultMatchRadiusPercent, .mirror = c.mirror});
        if (!c.dipper_first_mirrored) {
            EXPECT_TRUE(std::none_of(found.best.begin(), found.best.end(), is_the_dipper));
            continue;
        }
        ASSERT_FALSE(found.best.empty());
        const VerifiedCandidate& best = found.best.front();
        EXPECT_TRUE(is_the_dipper(best));
        EXPECT_EQ(best.mirrored, *c.dipper_first_mirrored);
        EXPECT_LT(best.fit.rms_fraction, 0.05);
        std::vector<SkyPosition> sky;
        std::vector<CanvasPoint> own;
        for (std::size_t k = 0; k < markers.size(); ++k) {
            sky.push_back({map->stars[best.stars[k]].cal_ra, map->stars[best.stars[k]].cal_de});
            own.push_back({double(markers[k].x), double(markers[k].y)});
        }
        const std::optional<SkyToCanvas> drawn = fitted_sky_to_canvas(sky, own, best.mirrored);
        ASSERT_TRUE(drawn.has_value());
        for (std::size_t k = 0; k < markers.size(); ++k) {
            const std::optional<CanvasPoint> star = (*drawn)(sky[k]);
            ASSERT_TRUE(star.has_value());
            EXPECT_NEAR(std::hypot(star->x - own[k].x, star->y - own[k].y), best.fit.residual_px[k], 1e-6)
                << "marker " << k + 1;
        }
    }
}

// The search carries the verified matcher's ranking for its radius and
// threads, and the sidecar holds it beside the specified rankings: every
// marker with its star, the fit, no specified scores, and the radius.
TEST(RealMapSearch, TheVerifiedRankingOfTheShippedExampleNamesEveryStar)
{
    const QString path = QStringLiteral(ORVANE_SOURCE_DIR "/examples/big-dipper.ptn");
    const MarkerTable markers = read_pattern_file(path).markers(path);
    const auto map = testing::real_map(4.5, 100);
    const SearchResult result = orvane::run_search(markers, map, {.ang_dev = 1, .threads = 2, .radius_percent = 7.5});
    const VerifiedMatches alone = find_verified_matches(*map, markers, {.radius_percent = 7.5, .threads = 1});
    ASSERT_TRUE(result.verified.has_value());
    EXPECT_EQ(result.verified->accepted, alone.accepted);
    ASSERT_EQ(result.verified->best.size(), alone.best.size());
    for (std::size_t k = 0; k < alone.best.size(); ++k) {
        EXPECT_EQ(result.verified->best[k].stars, alone.best[k].stars) << "candidate " << k + 1;
    }

    const ResultSidecar sidecar = sidecar_of(result, {}, "2026-12-16T00:00:00Z");
    EXPECT_EQ(sidecar.settings.radius_percent, 7.5);
    EXPECT_EQ(sidecar.settings.verified_limits, VerifiedLimits{});
    EXPECT_EQ(result.verified->cut_pairs, 0u);
    EXPECT_EQ(sidecar.verified_cut_pairs, result.verified->cut_pairs);
    ASSERT_TRUE(sidecar.by_verified.has_value());
    ASSERT_EQ(sidecar.by_verified->size(), alone.best.size());
    const SidecarCandidate& best = sidecar.by_verified->front();
    const std::vector<std::string>& labels = kExampleLabels;
    ASSERT_EQ(best.stars.size(), labels.size());
    for (std::size_t k = 0; k < labels.size(); ++k) {
        EXPECT_EQ(best.stars[k].label, labels[k]) << "marker " << k + 1;
        EXPECT_TRUE(best.stars[k].residual_px.has_value()) << "marker " << k + 1;
    }
    ASSERT_TRUE(best.fit.has_value());
    EXPECT_EQ(best.fit->rms_fraction, alone.best.front().fit.rms_fraction);
    for (std::size_t k = 0; k < sidecar.by_verified->size(); ++k) {
        const SidecarCandidate& candidate = (*sidecar.by_verified)[k];
        EXPECT_EQ(candidate.rank, int(k) + 1);
        EXPECT_FALSE(candidate.matches || candidate.diff_d || candidate.diff_a) << "candidate " << k + 1;
    }
    EXPECT_EQ(first_ranking(sidecar), SidecarRanking::Verified);
}

// The verified matcher adds to the search's data only: the result file,
// the echo and debug.txt are those of the specified search alone, and a
// search without it leaves the verified ranking and the radius out.
TEST(RealMapSearch, TheVerifiedMatcherLeavesTheTextOutputsAsTheyWere)
{
    const auto map = testing::real_map(4.5, 100);
    const MarkerTable markers = drawn_pattern(*map, kBigDipper);
    const SearchFiles alone = run_search(markers, map, 0.5, 0.4, true, SearchMethod::Fast, std::nullopt);
    const SearchFiles both = run_search(markers, map, 0.5, 0.4, true, SearchMethod::Fast);
    EXPECT_FALSE(alone.debug.isEmpty());
    EXPECT_TRUE(alone.result == both.result);
    EXPECT_TRUE(alone.debug == both.debug);
    EXPECT_EQ(alone.echo, both.echo);

    const SearchResult specified = orvane::run_search(markers, map, {.dist_dev = 0.5, .radius_percent = {}});
    EXPECT_FALSE(specified.verified.has_value());
    const ResultSidecar sidecar = sidecar_of(specified, {}, "2024-05-17T10:00:00Z");
    EXPECT_FALSE(sidecar.by_verified.has_value());
    EXPECT_FALSE(sidecar.settings.radius_percent.has_value());
    EXPECT_FALSE(sidecar.settings.verified_limits.has_value());
    EXPECT_EQ(first_ranking(sidecar), SidecarRanking::Distance);
}

// A radius the matcher does not take is refused before anything is searched.
TEST(RealMapSearch, RefusesARadiusBeforeSearching)
{
    const auto map = testing::real_map(4.5, 100);
    std::string debug;
    try {
        orvane::run_search(drawn_pattern(*map, kBigDipper), map, {.debug = true, .radius_percent = 51},
                           [&debug](const std::string& text) { debug += text; });
        ADD_FAILURE() << "accepted";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "the match radius must be a number above 0 and at most 50, not 51.0");
    }
    EXPECT_EQ(debug, "");
}

TEST(RealMapSearch, BothMethodsWriteTheSameFiles)
{
    const auto map = testing::real_map(4.5, 100);
    const MarkerTable markers = drawn_pattern(*map, kBigDipper);
    const SearchFiles plain = run_search(markers, map, 3.9, 0.4, true, SearchMethod::Plain);
    const SearchFiles fast = run_search(markers, map, 3.9, 0.4, true, SearchMethod::Fast);
    EXPECT_FALSE(plain.debug.isEmpty());
    EXPECT_TRUE(plain.result == fast.result);
    EXPECT_TRUE(plain.debug == fast.debug);
    EXPECT_EQ(plain.echo, fast.echo);
}

// The inputs of bench/search: both methods agree there too.
TEST(RealMapSearch, BothMethodsAgreeOnTheBenchmarkInputs)
{
    const auto map = testing::real_map(6.5, 100);
    const MarkerTable markers = testing::neighbourhood_pattern(
        *map, testing::star_place(*map, testing::kBenchmarkMasterHip), testing::kBenchmarkMarkers);
    ASSERT_EQ(markers.size(), testing::kBenchmarkMarkers);
    // The specified search alone: the methods differ only there, and the
    // verified matcher takes seconds on a map of this size.
    for (const auto& [dist_dev, ang_dev] : {std::pair{3.9, 0.4}, std::pair{0.05, 1.0}}) {
        const SearchFiles plain = run_search(markers, map, dist_dev, ang_dev, false, SearchMethod::Plain, std::nullopt);
        const SearchFiles fast = run_search(markers, map, dist_dev, ang_dev, false, SearchMethod::Fast, std::nullopt);
        EXPECT_GT(plain.result.count('\n'), 3) << "some record remains";
        EXPECT_TRUE(plain.result == fast.result) << dist_dev << ", " << ang_dev;
        EXPECT_EQ(plain.echo, fast.echo);
    }
}

}  // namespace
}  // namespace orvane
