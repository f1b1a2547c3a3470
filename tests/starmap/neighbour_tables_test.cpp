#include "starmap/map.h"
#include "starmap/neighbour_search.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>

namespace orvane {
namespace {

Star still(std::int32_t hip, double ra, double de)
{
    return Star{hip, 3.0, ra, de, 0, 0, ra, de};
}

Map map_of(std::vector<Star> stars, int neighbours, NeighbourMethod method = NeighbourMethod::Grid)
{
    Map map(0, AtlasParameters::of({.latitude = 45, .mag_limit = 6.5, .neighbours = neighbours}));
    map.stars = std::move(stars);
    map.build_tables(method);
    return map;
}

std::vector<std::int32_t> neighbour_hips(const Map& map, std::size_t s)
{
    std::vector<std::int32_t> hips;
    for (auto index : map.neighbours_of(s)) hips.push_back(map.stars[index].hip);
    return hips;
}

class WorkedExample : public ::testing::TestWithParam<NeighbourMethod> {
protected:
    Map map =
        map_of({still(10, 0, 0), still(30, 0, -5), still(20, 0, 5), still(40, 10, 0), still(50, 0, 30)}, 3, GetParam());
};

TEST_P(WorkedExample, DistancesNearestFirstTiesInListOrder)
{
    EXPECT_EQ(neighbour_hips(map, 0), (std::vector<std::int32_t>{30, 20, 40}));
    EXPECT_EQ(map.distance(0, 0), map.distance(0, 1));
    EXPECT_NEAR(map.distance(0, 0), 5, 1e-12);
    EXPECT_NEAR(map.distance(0, 2), 10, 1e-12);

    EXPECT_EQ(neighbour_hips(map, 3), (std::vector<std::int32_t>{10, 30, 20}));
    EXPECT_EQ(map.distance(3, 1), map.distance(3, 2));
    EXPECT_NEAR(map.distance(3, 1), 11.169, 1e-3);

    EXPECT_EQ(neighbour_hips(map, 4), (std::vector<std::int32_t>{20, 10, 40}));
    EXPECT_NEAR(map.distance(4, 2), 31.475, 1e-3);
}

TEST_P(WorkedExample, NormalisedDistances)
{
    EXPECT_EQ(map.norm_dist(0, 0, 1), 1.0);
    EXPECT_NEAR(map.norm_dist(0, 0, 2), 2.0, 1e-12);
    EXPECT_NEAR(map.norm_dist(0, 2, 0), 0.5, 1e-12);
    for (std::size_t n = 0; n < 3; ++n) EXPECT_EQ(map.norm_dist(0, n, n), 1.0);
}

TEST_P(WorkedExample, AnglesWithNegativeZeroAndHalfTurns)
{
    EXPECT_EQ(map.angle(0, 0), -180.0);
    EXPECT_EQ(map.angle(0, 1), 0.0);
    EXPECT_TRUE(std::signbit(map.angle(0, 1)));
    EXPECT_EQ(map.angle(0, 2), -90.0);

    const double expected[3][3] = {{0, -180, -90}, {180, 0, 90}, {90, -90, 0}};
    for (std::size_t n = 0; n < 3; ++n) {
        for (std::size_t t = 0; t < 3; ++t) EXPECT_EQ(map.norm_ang(0, n, t), expected[n][t]) << n << "," << t;
    }
}

INSTANTIATE_TEST_SUITE_P(BothMethods, WorkedExample,
                         ::testing::Values(NeighbourMethod::Grid, NeighbourMethod::AllPairs));

TEST(NeighbourTables, AnglesUseTheEpochDistancesTheCatalogue)
{
    Star moved = still(20, 0, 5);
    moved.cal_ra = 5;
    Map map = map_of({still(10, 0, 0), moved}, 3);
    EXPECT_NEAR(map.distance(0, 0), 5, 1e-12);
    EXPECT_NEAR(map.angle(0, 0), -44.89, 1e-2);
}

struct SizeCase {
    std::size_t stars;
    int neighbours;
    std::size_t row_size;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.stars << " stars, " << c.neighbours << " neighbours";
}

class RowSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(RowSizes, AreTheSmallerOfNeighboursAndOthers)
{
    std::vector<Star> stars;
    for (std::size_t i = 0; i < GetParam().stars; ++i) stars.push_back(still(int(i + 1), double(i) * 7.0, 1.0));
    const Map map = map_of(stars, GetParam().neighbours);
    EXPECT_EQ(map.row_size(), GetParam().row_size);
    EXPECT_EQ(map.distances().size(), GetParam().stars * GetParam().row_size);
}

INSTANTIATE_TEST_SUITE_P(Cases, RowSizes,
                         ::testing::Values(SizeCase{4, 100, 3}, SizeCase{4, 0, 0}, SizeCase{1, 5, 0}, SizeCase{0, 5, 0},
                                           SizeCase{10, 9, 9}, SizeCase{10, 4, 4}));

TEST(NeighbourTables, SwappingEquidistantStarsSwapsTheirOrder)
{
    Map map = map_of({still(10, 0, 0), still(20, 0, 5), still(30, 0, -5)}, 2);
    EXPECT_EQ(neighbour_hips(map, 0), (std::vector<std::int32_t>{20, 30}));
}

TEST(NeighbourTables, CoincidentStarsKeepTheBuildGoing)
{
    Map map = map_of({still(1, 20, 20), still(2, 20, 20), still(3, 21, 20), still(4, 30, 25)}, 3);
    EXPECT_EQ(map.distance(0, 0), 0.0);
    EXPECT_TRUE(std::isinf(map.norm_dist(0, 0, 1)));
    EXPECT_TRUE(std::isnan(map.norm_dist(0, 0, 0)));
    // The other stars' tables are as usual.
    EXPECT_GT(map.distance(3, 0), 0.0);
    EXPECT_EQ(map.norm_dist(3, 0, 0), 1.0);
}

// Random catalogues with exact ties (mirrored positions), duplicates and
// near-coincident pairs: the grid must agree with the all-pairs reference
// bit for bit.
std::vector<Star> random_sky(std::mt19937_64& random, std::size_t count)
{
    std::uniform_real_distribution<double> ra(0, 360), sin_de(-1, 1);
    std::vector<Star> stars;
    std::int32_t hip = 1;
    while (stars.size() < count) {
        const double r = ra(random);
        const double d = std::asin(sin_de(random)) * 180 / M_PI;
        stars.push_back(still(hip++, r, d));
        switch (random() % 8) {
            case 0:
                stars.push_back(still(hip++, r, -d));
                break;  // mirror: equal distances
            case 1:
                stars.push_back(still(hip++, r, d));
                break;  // coincident
            case 2:
                stars.push_back(still(hip++, r + 1e-9, d));
                break;  // near-coincident
            case 3:
                stars.push_back(still(hip++, std::fmod(r + 180, 360), d));
                break;
            default:
                break;
        }
    }
    stars.resize(count);
    return stars;
}

TEST(NearestNeighbours, GridEqualsAllPairsOnRandomSkies)
{
    const unsigned seed = 424242;
    std::mt19937_64 random(seed);
    for (std::size_t count : {2u, 3u, 17u, 250u, 900u}) {
        const auto stars = random_sky(random, count);
        for (std::size_t k : {1u, 2u, 7u, 40u, 100u, 1000u}) {
            const auto reference = nearest_neighbours_all_pairs(stars, k);
            const auto fast = nearest_neighbours(stars, k);
            ASSERT_EQ(fast, reference) << "seed " << seed << " stars " << count << " k " << k;
        }
    }
}

TEST(NearestNeighbours, GridEqualsAllPairsInADenseCluster)
{
    // Stars a few arcseconds apart around one point: the distance formula is
    // at its least precise, and ties are common.
    std::vector<Star> stars;
    for (int i = 0; i < 300; ++i) stars.push_back(still(i + 1, 45.0 + (i % 17) * 1e-4, 60.0 + (i / 17) * 1e-4));
    for (std::size_t k : {1u, 5u, 30u}) {
        EXPECT_EQ(nearest_neighbours(stars, k), nearest_neighbours_all_pairs(stars, k)) << "k " << k;
    }
}

// The process's resident memory in bytes (Linux).
std::size_t resident_bytes()
{
    std::size_t pages = 0;
    std::size_t resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// A table's memory first touched all at once, before or between two looks
// at a stop, is time in which a stop is not seen: at the tool's limits the
// tables take hundreds of megabytes. Between two looks the build must touch
// no more than a few rows' worth, not a whole table.
TEST(NeighbourTables, TouchTheirMemoryRowByRowBetweenLooksAtAStop)
{
    const unsigned seed = 2718;
    std::mt19937_64 random(seed);
    Map map(0, AtlasParameters::of({.latitude = 45, .mag_limit = 6.5, .neighbours = 1999}));
    map.stars = random_sky(random, 2000);
    const std::size_t table_bytes = 2000 * 1999 * sizeof(double);  // the distance or the angle table
    std::size_t before = resident_bytes();
    std::size_t largest_step = 0;
    std::size_t looks = 0;
    map.build_tables(NeighbourMethod::Grid, [&] {
        const std::size_t now = resident_bytes();
        largest_step = std::max(largest_step, now > before ? now - before : 0);
        before = now;
        ++looks;
        return false;
    });
    ASSERT_EQ(looks, 2 * ((2000 + kStarsBetweenStopChecks - 1) / kStarsBetweenStopChecks)) << "seed " << seed;
    EXPECT_LT(largest_step, table_bytes / 4) << "seed " << seed;
}

}  // namespace
}  // namespace orvane
