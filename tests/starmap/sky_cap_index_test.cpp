// The sky index answers "which stars lie within this chord of a direction"
// exactly as a scan of every star does, at radii from nothing to the whole
// sphere, on stars spread at random (fixed seed) with clumps and duplicates.
#include "starmap/sky_cap_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace orvane {
namespace {

UnitVector random_direction(std::mt19937_64& random)
{
    std::normal_distribution<double> normal;
    for (;;) {
        const UnitVector v{normal(random), normal(random), normal(random)};
        const double length = std::sqrt(dot(v, v));
        if (length > 1e-6) return {v[0] / length, v[1] / length, v[2] / length};
    }
}

std::vector<std::uint32_t> scanned(const std::vector<UnitVector>& stars, const UnitVector& direction, double chord)
{
    std::vector<std::uint32_t> found;
    for (std::uint32_t s = 0; s < stars.size(); ++s) {
        const double dx = stars[s][0] - direction[0];
        const double dy = stars[s][1] - direction[1];
        const double dz = stars[s][2] - direction[2];
        if (dx * dx + dy * dy + dz * dz <= chord * chord) found.push_back(s);
    }
    return found;
}

TEST(SkyCapIndex, FindsWhatAScanOfEveryStarFinds)
{
    std::mt19937_64 random(20261216);
    std::vector<UnitVector> stars;
    for (int i = 0; i < 3000; ++i) stars.push_back(random_direction(random));
    // A clump about the north pole, exact duplicates, and the cube's faces.
    for (int i = 0; i < 200; ++i) stars.push_back(unit_vector({i * 1.8, 89.9 - 0.0005 * i}));
    stars.push_back(stars[5]);
    stars.push_back(stars[5]);
    for (const UnitVector& axis : std::vector<UnitVector>{{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}})
        stars.push_back(axis);

    const SkyCapIndex index(stars, 0.02);
    std::uniform_real_distribution<double> exponent(-5, 0.4);
    std::vector<UnitVector> directions{stars[5], {0, 0, 1}, {1, 0, 0}, {0, -1, 0}};
    for (int i = 0; i < 400; ++i) directions.push_back(random_direction(random));
    for (const UnitVector& direction : directions) {
        for (const double chord : {0.0, 1e-9, std::pow(10.0, exponent(random)), 0.02, 0.5, 2.0, 2.5}) {
            std::vector<std::uint32_t> found;
            index.collect(direction, chord, found);
            std::sort(found.begin(), found.end());
            ASSERT_EQ(found, scanned(stars, direction, chord)) << "direction (" << direction[0] << ", " << direction[1]
                                                               << ", " << direction[2] << "), chord " << chord;
        }
    }
}

TEST(SkyCapIndex, ClampedCellIsTheFloorInsideTheGrid)
{
    struct Case {
        double position;
        int cell;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : std::vector<Case>{{-3.5, 0},
                                           {-0.0, 0},
                                           {0.0, 0},
                                           {0.999, 0},
                                           {1.0, 1},
                                           {6.5, 6},
                                           {9.999, 9},
                                           {10.0, 9},
                                           {1e300, 9},
                                           {nan, 0}}) {
        EXPECT_EQ(clamped_cell(c.position, 10), c.cell) << c.position;
    }
}

}  // namespace
}  // namespace orvane
