// The chance count of a verified candidate: the area of two caps' overlap
// against hand-computed and sampled values, E on maps of uniform stars of
// known density against its value worked out by hand, and the per-map
// context against the scan of every star.
#include "search/verified/chance_count.h"
#include "common/error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace orvane {
namespace {

constexpr std::uint32_t kSeed = 20270102;
constexpr double kSphereSqDeg = 41252.96124941928;  // 4 pi steradians

struct OverlapCase {
    const char* what;
    double radius_a;
    double radius_b;
    double separation;
    double area;  // square degrees, worked out by hand
};

// Caps of 10, 25 and 30 degrees: 2 pi (1 - cos r) steradians, 313.3626,
// 1932.5406 and 2763.4244 square degrees. The band within 45 degrees of
// the equator: 2 pi sqrt(2) steradians.
const OverlapCase kOverlaps[] = {
    {"apart", 10, 20, 31, 0},
    {"touching from outside", 10, 20, 30, 0},
    {"the smaller within the larger", 10, 40, 25, 313.3626},
    {"the same cap twice", 30, 30, 0, 2763.4244},
    {"two hemispheres at right angles: a quarter sphere", 90, 90, 90, 10313.2403},
    {"a cap halved by a great circle", 10, 90, 90, 156.6813},
    {"a cap halved, the hemisphere first", 90, 10, 90, 156.6813},
    {"the whole sphere twice", 180, 180, 0, kSphereSqDeg},
    {"a radius beyond 180 is the whole sphere", 200, 25, 77, 1932.5406},
    {"two caps of 135 degrees about opposite poles: the band within 45 of the equator", 135, 135, 180, 29170.2486},
    {"an empty cap", 0, 50, 10, 0},
};

TEST(CapOverlap, HandComputedCases)
{
    for (const OverlapCase& c : kOverlaps) {
        EXPECT_NEAR(cap_overlap_sq_deg(c.radius_a, c.radius_b, c.separation), c.area, 1e-3) << c.what;
    }
}

UnitVector random_direction(std::mt19937& random)
{
    std::uniform_real_distribution<double> ra(0, 360);
    std::uniform_real_distribution<double> sin_de(-1, 1);
    return unit_vector({ra(random), std::asin(sin_de(random)) / kRadiansPerDegree});
}

// Caps whose boundaries cross and caps so large that only their
// complements are apart: the overlap's share of a million random
// directions, within 1 % (each overlap holds a tenth of the sphere or
// more, so that the sampling's own error stays near a quarter of that).
TEST(CapOverlap, AgreesWithSampledDirections)
{
    const OverlapCase crossing[] = {
        {"caps crossing", 60, 70, 80, 0},
        {"large caps crossing", 120, 100, 100, 0},
        {"complements apart", 120, 100, 150, 0},
    };
    for (const OverlapCase& c : crossing) {
        std::mt19937 random(kSeed);
        const UnitVector a{0, 0, 1};
        const UnitVector b = unit_vector({0, 90 - c.separation});
        const double cos_a = std::cos(c.radius_a * kRadiansPerDegree);
        const double cos_b = std::cos(c.radius_b * kRadiansPerDegree);
        constexpr int kPoints = 1'000'000;
        int inside = 0;
        for (int i = 0; i < kPoints; ++i) {
            const UnitVector v = random_direction(random);
            if (dot(v, a) >= cos_a && dot(v, b) >= cos_b) ++inside;
        }
        const double sampled = kSphereSqDeg * inside / kPoints;
        EXPECT_NEAR(cap_overlap_sq_deg(c.radius_a, c.radius_b, c.separation) / sampled, 1, 0.01) << c.what;
    }
}

Map map_at_latitude(int latitude, int neighbours)
{
    return Map(0, AtlasParameters::of({.latitude = latitude, .mag_limit = 6.5, .neighbours = neighbours}));
}

void add_star(Map& map, double ra, double de, double mag)
{
    map.stars.push_back(Star{static_cast<std::int32_t>(map.stars.size() + 1), mag, ra, de, 0, 0, ra, de});
}

// `count` stars spread evenly over the sphere's part from sin(dec) = low to
// high, of magnitudes 1, 2, ..., 6 in turn.
void add_uniform_stars(Map& map, std::size_t count, double low_sin_de, double high_sin_de, std::mt19937& random)
{
    std::uniform_real_distribution<double> ra(0, 360);
    std::uniform_real_distribution<double> sin_de(low_sin_de, high_sin_de);
    for (std::size_t s = 0; s < count; ++s) {
        add_star(map, ra(random), std::asin(sin_de(random)) / kRadiansPerDegree, 1.0 + static_cast<double>(s % 6));
    }
}

// Three stars 20 degrees from the north pole, 120 degrees apart: centre on
// the pole, R = 20, a cap of 60 degrees (a quarter of the sphere).
std::vector<std::uint32_t> plant_triangle(Map& map, const double (&magnitudes)[3])
{
    std::vector<std::uint32_t> group;
    for (int i = 0; i < 3; ++i) {
        group.push_back(static_cast<std::uint32_t>(map.stars.size()));
        add_star(map, 120.0 * i, 70, magnitudes[i]);
    }
    return group;
}

constexpr std::size_t kUniformStars = 19'998;  // a multiple of 6: each magnitude 3,333 times
constexpr int kNeighbours = 100;

// Uniform stars of the whole sky (a map at the equator holds every
// declination) and two planted triangles of one shape, one faint (m* = 4)
// and one bright (m* = 2), on two maps.
struct UniformSky {
    Map faint = map_at_latitude(0, kNeighbours);
    Map bright = map_at_latitude(0, kNeighbours);
    std::vector<std::uint32_t> faint_group;
    std::vector<std::uint32_t> bright_group;

    UniformSky()
    {
        std::mt19937 random(kSeed);
        add_uniform_stars(faint, kUniformStars, -1, 1, random);
        bright.stars = faint.stars;
        faint_group = plant_triangle(faint, {3, 3.5, 4});
        bright_group = plant_triangle(bright, {1, 1.5, 2});
    }
};

// E worked out by hand: N* stars as bright over the whole sphere, so a
// density of N* / 41253 per square degree, and one marker beyond the pair.
double hand_expected(double as_bright, double map_stars, double residual_deg)
{
    const double density = as_bright / kSphereSqDeg;
    return as_bright * (kNeighbours * as_bright / map_stars) * density * std::numbers::pi * residual_deg * residual_deg;
}

TEST(ChanceCount, MatchesTheHandComputedValueOnUniformStars)
{
    const UniformSky sky;
    const ChanceCount count = chance_count(sky.faint, sky.faint_group, 0.05);
    // Magnitudes 1 to 4 of the uniform stars, and the three planted ones.
    const std::size_t as_bright = 4 * kUniformStars / 6 + 3;
    EXPECT_EQ(count.faintest_mag, 4);
    EXPECT_EQ(count.stars_as_bright, as_bright);
    EXPECT_EQ(count.map_stars, kUniformStars + 3);
    EXPECT_NEAR(count.group_radius_deg, 20, 1e-9);
    EXPECT_EQ(count.largest_residual_deg, 0.05);
    // A quarter of the sphere holds about 3,300 of them.
    EXPECT_NEAR(count.density_per_sq_deg * kSphereSqDeg / as_bright, 1, 0.1);
    const double expected = hand_expected(as_bright, kUniformStars + 3, 0.05);
    EXPECT_NEAR(std::pow(10.0, count.log10_expected) / expected, 1, 0.1);
}

TEST(ChanceCount, BrighterGroupsAndTighterFitsAreLessLikely)
{
    const UniformSky sky;
    const ChanceCount faint = chance_count(sky.faint, sky.faint_group, 0.05);
    const ChanceCount bright = chance_count(sky.bright, sky.bright_group, 0.05);
    const ChanceCount loose = chance_count(sky.faint, sky.faint_group, 0.1);
    EXPECT_EQ(bright.group_radius_deg, faint.group_radius_deg);
    // Half as many stars as bright, each term that counts them halved: an
    // eighth of the chance.
    const double half = (2.0 * kUniformStars / 6 + 3) / (4.0 * kUniformStars / 6 + 3);
    EXPECT_NEAR(bright.log10_expected - faint.log10_expected, 3 * std::log10(half), 0.05);
    // One marker beyond the pair: twice the residual, four times the chance.
    EXPECT_NEAR(loose.log10_expected - faint.log10_expected, std::log10(4.0), 1e-12);
}

// A northern map at the pole holds only the northern hemisphere: the cap
// of a group near the equator reaches over it, and the density counts
// only the part held, where the stars are.
TEST(ChanceCount, DensityLeavesOutTheSkyBeyondTheDeclinationLimit)
{
    std::mt19937 random(kSeed);
    Map north = map_at_latitude(90, kNeighbours);
    ASSERT_EQ(north.parameters.dec_limit, 0);
    add_uniform_stars(north, 12'000, 0, 1, random);
    Map everywhere = map_at_latitude(0, kNeighbours);
    everywhere.stars = north.stars;
    const std::vector<std::uint32_t> group{0, 1, 2};
    for (Map* map : {&north, &everywhere}) {
        map->stars[0].cal_ra = 80, map->stars[0].cal_de = 2;
        map->stars[1].cal_ra = 120, map->stars[1].cal_de = 2;
        map->stars[2].cal_ra = 100, map->stars[2].cal_de = 30;
        for (std::size_t s = 0; s < 3; ++s) map->stars[s].mag = 6;
    }
    // m* = 6: every star counts, about 2,500 of them in the cap.
    const double known_density = 12'000.0 / (kSphereSqDeg / 2);
    const ChanceCount cut = chance_count(north, group, 0.05);
    const ChanceCount uncut = chance_count(everywhere, group, 0.05);
    EXPECT_NEAR(cut.density_per_sq_deg / known_density, 1, 0.1);
    EXPECT_LT(uncut.density_per_sq_deg / known_density, 0.75);
}

TEST(ChanceCount, ResidualsBelowAnArcminuteCountAsOne)
{
    const UniformSky sky;
    const ChanceCount at_floor = chance_count(sky.faint, sky.faint_group, 1.0 / 60);
    const struct {
        double residual;
        double counted;
    } cases[] = {{0, 1.0 / 60}, {1.0 / 3600, 1.0 / 60}, {1.0 / 60, 1.0 / 60}, {0.02, 0.02}};
    for (const auto& c : cases) {
        const ChanceCount count = chance_count(sky.faint, sky.faint_group, c.residual);
        EXPECT_EQ(count.largest_residual_deg, c.counted) << c.residual;
        if (c.counted == 1.0 / 60) {
            EXPECT_EQ(count.log10_expected, at_floor.log10_expected) << c.residual;
        }
    }
}

// A star and its nearest n - 1 stars.
std::vector<std::uint32_t> close_group(const Map& map, std::uint32_t first, std::uint32_t n)
{
    std::vector<std::uint32_t> order(map.stars.size());
    for (std::uint32_t s = 0; s < order.size(); ++s) order[s] = s;
    const auto at = [&](std::uint32_t s) { return unit_vector({map.stars[s].cal_ra, map.stars[s].cal_de}); };
    const UnitVector centre = at(first);
    std::partial_sort(order.begin(), order.begin() + n, order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return chord_squared(at(a), centre) < chord_squared(at(b), centre);
    });
    order.resize(n);
    return order;
}

// A thousand groups of 3 to 8 stars, some close together, some spread
// over the sky, with magnitudes of every kind: the context answers as the
// scan does, to the bit.
TEST(ChanceContext, AgreesWithTheScanOfEveryStar)
{
    std::mt19937 random(kSeed);
    for (const int latitude : {45, -30, 0}) {
        Map map = map_at_latitude(latitude, 40);
        std::uniform_real_distribution<double> ra(0, 360);
        std::uniform_real_distribution<double> sin_de(-1, 1);
        std::uniform_real_distribution<double> mag(-1, 6.5);
        while (map.stars.size() < 3000) {
            const double de = std::asin(sin_de(random)) / kRadiansPerDegree;
            if (map.parameters.rises(de)) add_star(map, ra(random), de, mag(random));
        }
        const ChanceContext context(map);
        std::uniform_int_distribution<std::uint32_t> pick(0, 2999);
        const auto scattered_group = [&](std::uint32_t n, std::mt19937& r) {
            std::vector<std::uint32_t> group;
            while (group.size() < n) group.push_back(pick(r));
            return group;
        };
        std::uniform_int_distribution<std::uint32_t> size(3, 8);
        std::uniform_real_distribution<double> residual(0, 0.5);
        for (int round = 0; round < 1000; ++round) {
            const std::vector<std::uint32_t> group =
                round % 2 ? scattered_group(size(random), random) : close_group(map, pick(random), size(random));
            const double epsilon = residual(random);
            EXPECT_EQ(context.count(group, epsilon), chance_count(map, group, epsilon))
                << "latitude " << latitude << " round " << round;
        }
    }
}

TEST(ChanceCount, RefusesGroupsItCannotCount)
{
    const UniformSky sky;
    const ChanceContext context(sky.faint);
    const std::vector<std::uint32_t> pair{0, 1};
    const std::vector<std::uint32_t> outside{0, 1, static_cast<std::uint32_t>(sky.faint.stars.size())};
    for (const auto& group : {pair, outside}) {
        EXPECT_THROW(chance_count(sky.faint, group, 0.05), Error);
        EXPECT_THROW(context.count(group, 0.05), Error);
    }
}

}  // namespace
}  // namespace orvane
