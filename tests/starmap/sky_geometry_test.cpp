#include "starmap/sky_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

struct MoveCase {
    double ra, de, pm_ra, pm_de;
    int ybp;
    double new_ra, new_de;
};

void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << "(" << c.ra << ", " << c.de << ") at " << c.ybp;
}

class CalculateNewCoordinates : public ::testing::TestWithParam<MoveCase> {};

TEST_P(CalculateNewCoordinates, MovesWrapsAndFolds)
{
    const auto& c = GetParam();
    const auto moved = calculate_new_coordinates(c.ra, c.de, c.pm_ra, c.pm_de, c.ybp);
    EXPECT_NEAR(moved.ra, c.new_ra, 1e-9);
    EXPECT_NEAR(moved.de, c.new_de, 1e-9);
}

constexpr double kMas = 2.78e-07;

INSTANTIATE_TEST_SUITE_P(
    Cases, CalculateNewCoordinates,
    ::testing::Values(MoveCase{100, 80, 0, 1000 * kMas, 40000, 280, 88.88},  // fold turns ra by 180
                      MoveCase{200, 80, 0, 1000 * kMas, 40000, 20, 88.88},   // ... the other way
                      MoveCase{350, 10, 2000 * kMas, 0, 30000, 6.68, 10},    // wraps past 360
                      MoveCase{5, 10, -1500 * kMas, 0, 20000, 356.66, 10},   // wraps below 0
                      MoveCase{10, 0, 0.01, 0, 40000, 50, 0},                // 400 reduced to 40
                      MoveCase{10, 80, 0, 0.5, 20, 10, 90},                  // exactly 90: no fold
                      MoveCase{123.4, -12.5, 0.3, 0.2, 0, 123.4, -12.5}));   // epoch 0 is the catalogue

TEST(CalculateNewCoordinates, EpochZeroIsExact)
{
    const auto moved = calculate_new_coordinates(359.99999, -89.5, 1e-3, -2e-3, 0);
    EXPECT_EQ(moved.ra, 359.99999);
    EXPECT_EQ(moved.de, -89.5);
}

TEST(WrapRelativeAngle, KeepsTheBounds)
{
    EXPECT_EQ(wrap_relative_angle(-340), 20);
    EXPECT_EQ(wrap_relative_angle(340), -20);
    EXPECT_EQ(wrap_relative_angle(180), 180);
    EXPECT_EQ(wrap_relative_angle(-180), -180);
}

Star at(double ra, double de)
{
    Star s;
    s.ra = s.cal_ra = ra;
    s.de = s.cal_de = de;
    return s;
}

TEST(CalculateAngularDistance, LawOfCosines)
{
    EXPECT_NEAR(calculate_angular_distance(at(0, 0), at(10, 0)), 10, 1e-12);
    EXPECT_NEAR(calculate_angular_distance(at(0, 30), at(10, 0)), 31.475, 1e-3);
    EXPECT_EQ(calculate_angular_distance(at(0, 0), at(0, -5)), calculate_angular_distance(at(0, 0), at(0, 5)));
    // Coincident stars: the cosine is clamped, no NaN.
    EXPECT_EQ(calculate_angular_distance(at(47.3, 12.1), at(47.3, 12.1)), 0.0);
}

TEST(NeighbourAngle, CompassPoints)
{
    const Star centre = at(0, 0);
    EXPECT_EQ(neighbour_angle(centre, at(0, -5)), -180.0);
    const double north = neighbour_angle(centre, at(0, 5));
    EXPECT_EQ(north, 0.0);
    EXPECT_TRUE(std::signbit(north));
    EXPECT_EQ(neighbour_angle(centre, at(10, 0)), -90.0);
    EXPECT_EQ(neighbour_angle(centre, at(-10, 0)), 90.0);
}

}  // namespace
}  // namespace orvane
