#include "chance/null_model.h"

#include "chance/split_mix64.h"
#include "common/error.h"

#include <gtest/gtest.h>

#include <QPoint>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace orvane {
namespace {

MarkerTable table_of(const std::vector<QPoint>& positions)
{
    return number_markers(positions);
}

// Seven markers shaped like a ladle, the closest two 103 px apart in a disc
// of radius 306 px: half that distance rejects about 45 % of the draws.
MarkerTable ladle()
{
    return table_of({{100, 400}, {230, 380}, {330, 420}, {420, 470}, {440, 600}, {600, 620}, {640, 500}});
}

// Markers uniform on a 1000 x 1000 canvas, from a fixed stream.
MarkerTable scattered(std::size_t count, std::uint64_t seed)
{
    SplitMix64 random(seed);
    std::vector<QPoint> positions;
    for (std::size_t i = 0; i < count; ++i) {
        positions.emplace_back(static_cast<int>(random.between(0, 999)), static_cast<int>(random.between(0, 999)));
    }
    return table_of(positions);
}

struct NullCase {
    const char* name;
    MarkerTable real;
    std::size_t trials;
};

std::vector<NullCase> null_cases()
{
    return {{"the smallest pattern, 3 markers", table_of({{0, 0}, {40, 10}, {15, 35}}), 300},
            {"a ladle of 7 markers", ladle(), 300},
            {"200 scattered markers", scattered(200, 5), 20}};
}

TEST(RandomPattern, KeepsTheRealCountInsideTheDiscAndHalfTheClosestPair)
{
    for (const NullCase& example : null_cases()) {
        const PatternDisc disc = enclosing_disc(example.real);
        const double real_closest = closest_pair_squared(example.real);
        for (std::size_t trial = 0; trial < example.trials; ++trial) {
            const MarkerTable drawn = random_pattern(example.real, 11, trial, "case.ptn");
            ASSERT_EQ(drawn.size(), example.real.size()) << example.name;
            EXPECT_EQ(first_misnumbered_marker(drawn), std::nullopt) << example.name;
            for (const MarkerRecord& marker : drawn) {
                ASSERT_TRUE(disc.holds(marker.x, marker.y)) << example.name << " trial " << trial;
            }
            ASSERT_GE(4.0 * closest_pair_squared(drawn), real_closest) << example.name << " trial " << trial;
        }
    }
}

TEST(RandomPattern, TheDiscIsCentredOnTheCentroidAndReachesTheFarthestMarker)
{
    const PatternDisc disc = enclosing_disc(table_of({{0, 0}, {0, 0}, {30, 0}}));
    EXPECT_EQ(disc.cx, 10.0);
    EXPECT_EQ(disc.cy, 0.0);
    EXPECT_EQ(disc.radius_squared, 400.0);
    EXPECT_TRUE(disc.holds(-10, 0));
    EXPECT_TRUE(disc.holds(22, 16));  // 12^2 + 16^2 = 400, on the rim
    EXPECT_FALSE(disc.holds(23, 16));
    EXPECT_EQ(closest_pair_squared(ladle()), 90.0 * 90.0 + 50.0 * 50.0);
}

TEST(RandomPattern, IsTheSameForTheSameSeedAndTrialAndDiffersOtherwise)
{
    const MarkerTable real = ladle();
    EXPECT_EQ(random_pattern(real, 0, 4, "ladle.ptn"), random_pattern(real, 0, 4, "ladle.ptn"));
    EXPECT_NE(random_pattern(real, 0, 4, "ladle.ptn"), random_pattern(real, 0, 5, "ladle.ptn"));
    EXPECT_NE(random_pattern(real, 0, 4, "ladle.ptn"), random_pattern(real, 1, 4, "ladle.ptn"));
    // Trial i of seed s is trial 0 of seed s + i * gamma: one stream each.
    EXPECT_EQ(random_pattern(real, 3, 2, "ladle.ptn"),
              random_pattern(real, 3 + 2 * SplitMix64::golden_gamma, 0, "ladle.ptn"));
}

// Which of 8 cells a pixel of the disc falls in: 4 quadrants about the
// centre, each split at half the disc's area.
std::size_t cell_of(const PatternDisc& disc, std::int64_t x, std::int64_t y)
{
    const double dx = static_cast<double>(x) - disc.cx;
    const double dy = static_cast<double>(y) - disc.cy;
    const std::size_t quadrant = (dx >= 0.0 ? 0 : 1) + (dy >= 0.0 ? 0 : 2);
    const bool outer = 2.0 * (dx * dx + dy * dy) > disc.radius_squared;
    return quadrant * 2 + (outer ? 1 : 0);
}

TEST(RandomPattern, EveryPixelOfTheDiscIsEquallyLikely)
{
    // Two markers on one pixel: the closest pair is 0, so no draw is
    // rejected and the 3 markers of a trial are independent and uniform
    // over the 1,257 pixels of the disc (radius 20 about (10, 0)). The
    // chi-square of 15,000 markers over 8 cells, against the cells' own
    // pixel counts, stays below 24.32, its 0.1 % point for 7 degrees of
    // freedom.
    const MarkerTable real = table_of({{0, 0}, {0, 0}, {30, 0}});
    const PatternDisc disc = enclosing_disc(real);
    std::array<double, 8> pixels{};
    double disc_pixels = 0.0;
    for (std::int64_t x = -10; x <= 30; ++x) {
        for (std::int64_t y = -20; y <= 20; ++y) {
            if (!disc.holds(x, y)) continue;
            ++pixels[cell_of(disc, x, y)];
            ++disc_pixels;
        }
    }
    ASSERT_EQ(disc_pixels, 1257.0);
    std::array<double, 8> drawn{};
    double markers = 0.0;
    for (std::size_t trial = 0; trial < 5000; ++trial) {
        for (const MarkerRecord& marker : random_pattern(real, 20270102, trial, "pair.ptn")) {
            ++drawn[cell_of(disc, marker.x, marker.y)];
            ++markers;
        }
    }
    double chi_square = 0.0;
    for (std::size_t cell = 0; cell < drawn.size(); ++cell) {
        const double expected = markers * pixels[cell] / disc_pixels;
        chi_square += (drawn[cell] - expected) * (drawn[cell] - expected) / expected;
    }
    EXPECT_LT(chi_square, 24.32);
}

TEST(RandomPattern, StopsAfterTooManyDrawsNamingThePattern)
{
    // The 21 pixels within sqrt(5) of (0, 0), each a marker: the disc holds
    // exactly these pixels and the closest pair is 1, so a draw is kept
    // only when its 21 markers are 21 different pixels, with probability
    // 21! / 21^21, about 9e-9: 100,000 draws do not find one.
    std::vector<QPoint> pixels;
    for (int x = -2; x <= 2; ++x) {
        for (int y = -2; y <= 2; ++y) {
            if (x * x + y * y <= 5) pixels.emplace_back(x, y);
        }
    }
    ASSERT_EQ(pixels.size(), 21u);
    try {
        random_pattern(table_of(pixels), 0, 7, "full disc.ptn");
        FAIL() << "no error";
    } catch (const Error& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("full disc.ptn: "), std::string::npos) << message;
        EXPECT_NE(message.find("trial 7"), std::string::npos) << message;
        EXPECT_NE(message.find("100,000"), std::string::npos) << message;
    }
}

TEST(RandomPattern, RefusesFewerThanThreeMarkers)
{
    try {
        random_pattern(table_of({{0, 0}, {10, 0}}), 0, 0, "pair.ptn");
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "pair.ptn: the chance test needs a pattern of at least 3 markers, this one has 2");
    }
}

TEST(RandomPattern, TheNullModelStatesBothRules)
{
    const std::string text(null_model);
    EXPECT_NE(text.find("uniform among the pixels in the smallest disc about the pattern's centroid"),
              std::string::npos);
    EXPECT_NE(text.find("nearer than half the pattern's closest pair"), std::string::npos);
}

}  // namespace
}  // namespace orvane
