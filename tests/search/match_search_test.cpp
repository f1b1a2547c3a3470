// The windowed search against the plain loop, on random maps and patterns
// full of ties, differences exactly equal to a tolerance, half turns and
// coincident stars: the records and debug lines must be identical.
#include "search/search_fixtures.h"
#include "starmap/map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <random>

namespace orvane {
namespace {

using testing::map_from_rows;
using testing::run_stage;
using testing::StageOutput;

constexpr std::uint64_t kSeed = 20240517;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}

    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(engine_); }
    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(engine_); }
    bool chance(double p) { return uniform(0, 1) < p; }
    template <typename T>
    T pick(const std::vector<T>& values)
    {
        return values[below(values.size())];
    }

private:
    std::mt19937_64 engine_;
};

// Runs the search every way and expects one result.
void expect_same_everywhere(const Map& map, const SearchPattern& pattern, double dist_dev, double ang_dev)
{
    const SearchSettings plain{dist_dev, ang_dev, true, SearchMethod::Plain, 1};
    const StageOutput reference = run_stage(map, pattern, plain);
    for (const unsigned threads : {1u, 3u}) {
        for (const bool debug : {true, false}) {
            const StageOutput fast = run_stage(map, pattern, {dist_dev, ang_dev, debug, SearchMethod::Fast, threads});
            EXPECT_EQ(fast.records, reference.records) << threads << " threads, debug " << debug;
            EXPECT_EQ(fast.debug, debug ? reference.debug : std::string()) << threads << " threads";
        }
    }
}

// A map built by the engine from stars in a small patch of sky, some of
// them on exactly the same position, some placed symmetrically so that
// distances tie.
Map random_engine_map(Random& random)
{
    Map map(0, AtlasParameters::of(
                   {.latitude = 45, .mag_limit = 6.5, .neighbours = static_cast<int>(1 + random.below(12))}));
    const std::size_t count = 2 + random.below(30);
    for (std::size_t i = 0; i < count; ++i) {
        double ra = random.uniform(100, 104);
        double de = random.uniform(20, 24);
        if (i > 0 && random.chance(0.1)) {
            const Star& earlier = map.stars[random.below(i)];
            ra = earlier.ra;
            de = earlier.de;
        } else if (random.chance(0.3)) {
            ra = 100 + 0.5 * static_cast<double>(random.below(8));
            de = 20 + 0.5 * static_cast<double>(random.below(8));
        }
        map.stars.push_back(Star{static_cast<std::int32_t>(1000 + i), 3, ra, de, 0, 0, ra, de});
    }
    map.build_tables();
    return map;
}

// Hand-made tables on coarse steps: many equal distances (zeros too),
// angles on multiples of 22.5 including -180 and 180.
Map random_coarse_map(Random& random)
{
    const std::size_t count = 2 + random.below(10);
    const std::size_t row_size = 1 + random.below(count - 1);
    std::vector<std::int32_t> hips;
    std::vector<std::uint32_t> neighbours;
    std::vector<double> distances;
    std::vector<double> angles;
    for (std::size_t s = 0; s < count; ++s) {
        hips.push_back(static_cast<std::int32_t>(10 * (s + 1)));
        std::vector<std::uint32_t> others;
        for (std::size_t o = 0; o < count; ++o) {
            if (o != s) others.push_back(static_cast<std::uint32_t>(o));
        }
        std::shuffle(others.begin(), others.end(), std::mt19937(static_cast<unsigned>(random.below(1000))));
        std::vector<double> row;
        for (std::size_t j = 0; j < row_size; ++j) {
            row.push_back(random.pick<double>({0, 0.5, 1, 1, 1.5, 2, 2, 3}));
            neighbours.push_back(others[j]);
            angles.push_back(-180 + 22.5 * static_cast<double>(random.below(17)));
        }
        std::sort(row.begin(), row.end());
        distances.insert(distances.end(), row.begin(), row.end());
    }
    return map_from_rows(hips, row_size, neighbours, distances, angles);
}

// A pattern read off the map itself (a master's own normalised values,
// sometimes nudged), so that there are hits and exact coincidences.
SearchPattern pattern_from_map(const Map& map, Random& random)
{
    SearchPattern pattern{{"2"}, {1.0}, {0.0}};
    const std::size_t markers = 1 + random.below(5);
    const bool from_stars = map.row_size() > 0 && random.chance(0.8);
    const std::size_t master = map.stars.empty() ? 0 : random.below(map.stars.size());
    const std::size_t normalizer = from_stars ? random.below(map.row_size()) : 0;
    for (std::size_t k = 0; k < markers; ++k) {
        double distance = random.pick<double>({0.5, 1, 1.5, 2, 3});
        double angle = -180 + 22.5 * static_cast<double>(random.below(17));
        if (from_stars) {
            const std::size_t target = random.below(map.row_size());
            distance = map.norm_dist(master, normalizer, target);
            angle = map.norm_ang(master, normalizer, target);
            if (!std::isfinite(distance)) distance = 1.0;
            if (random.chance(0.3)) distance += random.uniform(-0.01, 0.01);
            if (random.chance(0.3)) angle = std::clamp(angle + random.uniform(-0.3, 0.3), -180.0, 180.0);
        }
        pattern.ids.push_back(std::to_string(k + 3));
        pattern.distances.push_back(distance);
        pattern.angles.push_back(angle);
    }
    return pattern;
}

// Tolerances from a list of interesting values, or exactly one of the
// differences the search will meet, so that equality cases come up.
std::pair<double, double> random_tolerances(const Map& map, const SearchPattern& pattern, Random& random)
{
    const std::vector<double> distance_values = {0, 1e-9, 0.05, 0.5, 1, 3.9, 1e300, kInf};
    const std::vector<double> angle_values = {0, 1e-9, 0.4, 1, 22.5, 45, 179.5, 180, 359, 360, kInf};
    double dist_dev = random.pick(distance_values);
    double ang_dev = random.pick(angle_values);
    if (map.row_size() > 0 && !map.stars.empty() && random.chance(0.5)) {
        const MatchComparison comparison(map, pattern, 0, 0);
        const std::size_t marker = 1 + random.below(pattern.compared());
        const Differences d = comparison.differences(random.below(map.stars.size()), random.below(map.row_size()),
                                                     random.below(map.row_size()), marker);
        if (random.chance(0.5) && std::isfinite(d.distance)) dist_dev = std::abs(d.distance);
        if (random.chance(0.5) && std::isfinite(d.angle)) ang_dev = std::abs(d.angle);
    }
    return {dist_dev, ang_dev};
}

// Rounds of a random map, a pattern read off it and tolerances, from a
// fixed seed that the output names.
template <typename MakeMap>
void compare_on_random_maps(std::uint64_t seed, int rounds, MakeMap make_map)
{
    std::cout << "seed " << seed << '\n';
    Random random(seed);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
        const Map map = make_map(random);
        const SearchPattern pattern = pattern_from_map(map, random);
        const auto [dist_dev, ang_dev] = random_tolerances(map, pattern, random);
        expect_same_everywhere(map, pattern, dist_dev, ang_dev);
        if (::testing::Test::HasFailure()) return;
    }
}

// The fast search widens its angle window by 1e-9 degrees because a hit's
// angle difference, fl(fl(a_n - a_t) [+-360] - m), errs from the exact one
// by a few roundings of 2^-53 * 360 at most: below 1e-12 degrees. Sampled
// over stored angles and marker bearings in [-180, 180].
TEST(FastSearch, TheAngleDifferenceErrsByFarLessThanItsWindowsMargin)
{
    std::mt19937 random(20270102);
    std::uniform_real_distribution<double> angle(-180, 180);
    double worst = 0;
    for (int sample = 0; sample < 1'000'000; ++sample) {
        const double normalizer = angle(random);
        const double target = angle(random);
        const double marker = angle(random);
        const double computed = wrap_relative_angle(normalizer - target) - marker;
        long double exact = static_cast<long double>(normalizer) - target;
        if (exact > 180) exact -= 360;
        if (exact < -180) exact += 360;
        exact -= marker;
        worst = std::max(worst, static_cast<double>(std::abs(computed - exact)));
    }
    EXPECT_LT(worst, 1e-12) << "the window's margin of 1e-9 degrees assumes this";
}

TEST(FastSearch, EqualsThePlainLoopOnRandomEngineMaps)
{
    compare_on_random_maps(kSeed, 400, random_engine_map);
}

TEST(FastSearch, EqualsThePlainLoopOnCoarseTablesFullOfTies)
{
    compare_on_random_maps(kSeed + 1, 1500, random_coarse_map);
}

// Rows the windows cannot rely on are searched with the plain loop; odd
// tolerances and marker angles outside the usual range change nothing.
TEST(FastSearch, EqualsThePlainLoopOnRowsItCannotIndex)
{
    const std::vector<std::int32_t> hips = {1, 2, 3, 4};
    const std::vector<std::uint32_t> neighbours = {1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1, 2};
    const struct {
        const char* name;
        std::vector<double> distances;
        std::vector<double> angles;
    } cases[] = {
        {"NaN angles", {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}, {0, kNaN, 90, 0, 45, 90, 0, 45, 90, 0, 45, 90}},
        {"angles beyond a half turn",
         {1, 2, 2, 1, 2, 3, 1, 2, 3, 1, 2, 3},
         {0, 200, -90, 0, 45, 90, 0, 45, 90, 0, -300, 90}},
        {"infinite distances",
         {1, 2, kInf, 1, 2, 3, kInf, kInf, kInf, 1, 2, 3},
         {0, 45, 90, 0, 45, 90, 0, 45, 90, 0, 45, 90}},
        {"distances out of order", {2, 1, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}, {0, 45, 90, 0, 45, 90, 0, 45, 90, 0, 45, 90}},
        {"negative distances", {-2, -1, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}, {0, 45, 90, 0, 45, 90, 0, 45, 90, 0, 45, 90}},
        {"zero distances", {0, 0, 1, -0.0, 0, 0, 0, 2, 2, 1, 2, 3}, {0, 45, 90, 0, 45, 90, 0, 45, 90, 0, 45, 90}},
    };
    const std::vector<SearchPattern> patterns = {
        {{"2", "3", "4"}, {1, 2, 3}, {0, -45, -90}},
        {{"2", "3", "4"}, {1, 2, kNaN}, {0, -45, kNaN}},
        {{"2", "3"}, {1, 2}, {0, 315}},
    };
    for (const auto& c : cases) {
        const Map map = map_from_rows(hips, 3, neighbours, c.distances, c.angles);
        for (const SearchPattern& pattern : patterns) {
            for (const auto& [dist_dev, ang_dev] : {std::pair{3.9, 0.4}, std::pair{kInf, kInf}, std::pair{kNaN, 1.0},
                                                    std::pair{1.0, -1.0}, std::pair{1.5, 400.0}}) {
                SCOPED_TRACE(std::string(c.name) + ", tolerances " + std::to_string(dist_dev) + ", " +
                             std::to_string(ang_dev));
                expect_same_everywhere(map, pattern, dist_dev, ang_dev);
            }
        }
    }
}

}  // namespace
}  // namespace orvane
