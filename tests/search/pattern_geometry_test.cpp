#include "search/geometry/pattern_geometry.h"
#include "common/error.h"
#include "search/sky_projection.h"
#include "starmap/map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvane {
namespace {

MarkerTable table(const std::vector<QPoint>& points)
{
    return number_markers(points);
}

std::vector<std::string> ids_of(const MarkerValues& values)
{
    std::vector<std::string> ids;
    for (const auto& value : values) ids.push_back(value.id);
    return ids;
}

TEST(PatternGeometry, WorkedExampleWithAWrap)
{
    const MarkerTable markers = table({{400, 400}, {470, 330}, {340, 365}, {400, 600}});
    const MarkerValues normd = normalised_marker_distances(markers);
    const MarkerValues norma = normalised_marker_bearings(markers, normd);

    EXPECT_EQ(ids_of(normd), (std::vector<std::string>{"3", "2", "4"}));
    EXPECT_EQ(ids_of(norma), ids_of(normd));
    EXPECT_EQ(normd[0].value, 1.0);
    EXPECT_NEAR(normd[1].value, 1.425162, 1e-6);
    EXPECT_NEAR(normd[2].value, 2.879263, 1e-6);
    EXPECT_EQ(norma[0].value, 0.0);
    EXPECT_NEAR(norma[1].value, -104.743563, 1e-6);
    EXPECT_NEAR(norma[2].value, 120.256437, 1e-6);
    EXPECT_NEAR(screen_bearing(-60, -35), 300.256437, 1e-6);
}

TEST(PatternGeometry, MarkerOnTheAnchorIsLeftOutAndTiesKeepTableOrder)
{
    const MarkerTable markers = table({{200, 200}, {300, 200}, {200, 200}, {200, 100}, {100, 200}});
    const MarkerValues normd = normalised_marker_distances(markers);
    EXPECT_EQ(normd, (MarkerValues{{"2", 1.0}, {"4", 1.0}, {"5", 1.0}}));
    EXPECT_EQ(normalised_marker_bearings(markers, normd), (MarkerValues{{"2", 0.0}, {"4", 90.0}, {"5", -180.0}}));
}

TEST(PatternGeometry, HalfTurnBetweenLeftAndRightStays180)
{
    const MarkerTable markers = table({{0, 0}, {-10, 0}, {20, 0}});
    EXPECT_EQ(normalised_marker_bearings(markers, normalised_marker_distances(markers)),
              (MarkerValues{{"2", 0.0}, {"3", 180.0}}));
}

TEST(PatternGeometry, TwoMarkersGiveOneEntryEach)
{
    const MarkerTable markers = table({{5, 5}, {9, 2}});
    const MarkerValues normd = normalised_marker_distances(markers);
    EXPECT_EQ(normd, (MarkerValues{{"2", 1.0}}));
    EXPECT_EQ(normalised_marker_bearings(markers, normd), (MarkerValues{{"2", 0.0}}));
}

TEST(PatternGeometry, ScreenBearingsOfTheEightDirections)
{
    const struct {
        double dx, dy, bearing;
    } cases[] = {{0, -7, 0.0},   {7, -7, 45.0},  {7, 0, 90.0},    {7, 7, 135.0}, {0, 7, 180.0},
                 {-7, 7, 225.0}, {-7, 0, 270.0}, {-7, -7, 315.0}, {0, 0, 180.0}};
    for (const auto& c : cases) EXPECT_EQ(screen_bearing(c.dx, c.dy), c.bearing) << c.dx << ", " << c.dy;
}

// Moving, turning by quarter turns and scaling keep both tables (up to
// rounding and 180 that may become -180); mirroring negates the angles.
TEST(PatternGeometry, InvariantUnderMovingTurningAndScaling)
{
    const std::vector<QPoint> base = {{100, 100}, {130, 90}, {60, 170}, {100, 40}, {180, 150}};
    const auto transformed = [&](auto map_point) {
        std::vector<QPoint> points;
        for (const auto& p : base) points.push_back(map_point(p));
        return table(points);
    };
    const MarkerValues normd = normalised_marker_distances(table(base));
    const MarkerValues norma = normalised_marker_bearings(table(base), normd);

    const MarkerTable moved_turned_scaled = transformed([](QPoint p) { return QPoint{3 * -p.y() + 7, 3 * p.x() - 2}; });
    const MarkerTable mirrored = transformed([](QPoint p) { return QPoint{-p.x(), p.y()}; });
    for (const auto& [markers, sign] : {std::pair{moved_turned_scaled, 1.0}, std::pair{mirrored, -1.0}}) {
        const MarkerValues d = normalised_marker_distances(markers);
        const MarkerValues a = normalised_marker_bearings(markers, d);
        ASSERT_EQ(ids_of(d), ids_of(normd));
        for (std::size_t i = 0; i < d.size(); ++i) {
            EXPECT_NEAR(d[i].value, normd[i].value, 1e-12);
            EXPECT_NEAR(a[i].value, sign * norma[i].value, 1e-9);
        }
    }
}

struct UnusableCase {
    const char* name;
    MarkerTable markers;
    const char* message;
};

class UnusablePatterns : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(UnusablePatterns, AreRefusedWithAClearMessage)
{
    try {
        check_search_markers(GetParam().markers);
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusablePatterns,
    ::testing::Values(
        UnusableCase{"NoMarker", {}, "the pattern needs at least two markers on different pixels (it has 0 markers)"},
        UnusableCase{
            "OneMarker", {{"1", 4, 4}}, "the pattern needs at least two markers on different pixels (it has 1 marker)"},
        UnusableCase{"AllOnTheAnchor",
                     {{"1", 4, 4}, {"2", 4, 4}, {"3", 4, 4}},
                     "the pattern needs at least two markers on different pixels (it has 3 markers)"},
        UnusableCase{"Gap",
                     {{"1", 0, 0}, {"3", 4, 4}},
                     "the pattern's marker ids must run \"1\", \"2\", ... in order, but marker 2 has the id \"3\""},
        UnusableCase{"NotFromOne",
                     {{"0", 0, 0}, {"1", 4, 4}},
                     "the pattern's marker ids must run \"1\", \"2\", ... in order, but marker 1 has the id \"0\""}),
    [](const auto& test) { return std::string(test.param.name); });

// The star side of the same group: a master with four neighbours drawn about
// it at 10 000 pixels per radian. The pattern's values and the stars' differ
// only by the projection and the whole pixels.
TEST(PatternGeometry, AlignsWithTheStarSide)
{
    const testing::SkyPoint master{100, 30};
    const std::vector<testing::SkyPoint> neighbours = {{100.0, 31.0}, {101.5, 30.2}, {99.2, 29.0}, {100.3, 28.5}};
    std::vector<testing::SkyPoint> group = {master};
    group.insert(group.end(), neighbours.begin(), neighbours.end());
    const std::vector<QPoint> pixels = testing::project_gnomonic(master, group, 10'000, 500, 500);
    const std::vector<std::pair<int, int>> expected_pixels = {
        {500, 500}, {500, 325}, {274, 464}, {622, 674}, {454, 762}};
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        EXPECT_EQ(std::pair(pixels[i].x(), pixels[i].y()), expected_pixels[i]) << "marker " << i + 1;
    }

    const MarkerTable markers = table(pixels);
    const MarkerValues normd = normalised_marker_distances(markers);
    const MarkerValues norma = normalised_marker_bearings(markers, normd);
    EXPECT_EQ(ids_of(normd), (std::vector<std::string>{"2", "4", "3", "5"}));
    const double pattern_distances[] = {1.0, 1.21434, 1.30771, 1.52004};
    const double pattern_angles[] = {0.0, -144.96380, 80.94928, 170.04193};

    Map map(0, AtlasParameters::of({.latitude = 45, .mag_limit = 6.5, .neighbours = 4}));
    int hip = 1;
    for (const auto& p : group) map.stars.push_back(Star{hip++, 3, p.ra, p.de, 0, 0, p.ra, p.de});
    map.build_tables();
    const double star_distances[] = {1.0, 1.21852, 1.31304, 1.52266};
    const double star_angles[] = {0.0, -144.95334, 80.86310, 170.02800};
    for (std::size_t t = 0; t < 4; ++t) {
        EXPECT_NEAR(normd[t].value, pattern_distances[t], 1e-5);
        EXPECT_NEAR(norma[t].value, pattern_angles[t], 1e-5);
        EXPECT_EQ(map.stars[map.neighbours_of(0)[t]].hip, std::stoi(normd[t].id)) << "same order on both sides";
        EXPECT_NEAR(map.norm_dist(0, 0, t), star_distances[t], 1e-5);
        EXPECT_NEAR(map.norm_ang(0, 0, t), star_angles[t], 1e-5);
    }
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// The mirror image keeps the bounding box, ids and y: x -> min_x + max_x - x,
// also at the ends of the int range, where the sum of the two would not fit.
TEST(PatternGeometry, TheMirrorImageReflectsXWithinTheBoundingBox)
{
    constexpr int kLeast = std::numeric_limits<int>::min();
    constexpr int kMost = std::numeric_limits<int>::max();
    const struct {
        std::vector<QPoint> drawn;
        std::vector<QPoint> mirrored;
    } cases[] = {
        {{{10, 5}, {30, 7}, {25, 9}}, {{30, 5}, {10, 7}, {15, 9}}},
        {{{-4, 0}, {6, 1}}, {{6, 0}, {-4, 1}}},
        {{{kMost, 0}, {kMost - 10, 1}, {kMost - 2, 2}}, {{kMost - 10, 0}, {kMost, 1}, {kMost - 8, 2}}},
        {{{kLeast, 3}, {kMost, 4}, {0, 5}}, {{kMost, 3}, {kLeast, 4}, {-1, 5}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mirrored_markers(number_markers(c.drawn)), number_markers(c.mirrored));
    }
    EXPECT_TRUE(mirrored_markers({}).empty());
}

}  // namespace
}  // namespace orvane
