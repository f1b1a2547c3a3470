// The verified matcher's plane arithmetic: the cap that holds a disc of a
// tangent plane, checked by sampling.
#include "search/verified/plane_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace orvane::verified {
namespace {

// Every direction whose image lies within `radius` of a plane point is
// within cap_chord of that point's direction: sampled over planes
// anywhere on the sphere, points from the centre to far out on the plane
// (over 70 degrees from the centre), and discs from a hair to two plane
// units, the images drawn near the disc's edge, where the bound is tight.
TEST(CapChord, HoldsEveryDirectionOfTheDisc)
{
    std::mt19937 random(20270102);
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_real_distribution<double> turn(0, 2 * std::numbers::pi);
    double tightest = 0;  // the largest chord over its bound seen
    for (int sample = 0; sample < 200'000; ++sample) {
        const double z = 2 * unit(random) - 1;
        const double around = turn(random);
        const double rho = std::sqrt(1 - z * z);
        const GroupProjection plane =
            GroupProjection::tangent_at_quickly({rho * std::cos(around), rho * std::sin(around), z});
        const PlanePoint centre = std::polar(3 * unit(random), turn(random));
        const double radius = std::pow(10.0, -4 + 4.3 * unit(random));
        const PlanePoint image = centre + std::polar(radius * std::sqrt(0.9 + 0.1 * unit(random)), turn(random));
        const double chord = std::sqrt(chord_squared(direction_on(plane, centre), direction_on(plane, image)));
        const double bound = cap_chord(radius, std::abs(centre));
        ASSERT_LE(chord, bound) << "radius " << radius << " at " << std::abs(centre);
        tightest = std::max(tightest, chord / bound);
    }
    EXPECT_GT(tightest, 0.99) << "the bound is close where it matters";
}

}  // namespace
}  // namespace orvane::verified
