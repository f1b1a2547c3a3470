#include "starmap/sky_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>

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

// The neighbour search's safety margin (1e-4 degrees) rests on the law of
// cosines erring by a few 1e-6 degrees at most, worst for nearly coincident
// stars. Sampled against the vector formula in long double, from 1e-7
// degrees apart to antipodes.
TEST(CalculateAngularDistance, ErrsByFarLessThanTheNeighbourSearchsMargin)
{
    std::mt19937 random(20270102);
    std::uniform_real_distribution<double> ra(0, 360);
    std::uniform_real_distribution<double> sin_de(-1, 1);
    std::uniform_real_distribution<double> log_apart(-7, std::log10(180.0));
    std::uniform_real_distribution<double> turn(0, 2 * std::numbers::pi);
    double worst = 0;
    for (int sample = 0; sample < 200'000; ++sample) {
        const double a_ra = ra(random);
        const double a_de = std::asin(sin_de(random)) * kDegreesPerRadian;
        const double apart = std::pow(10.0, log_apart(random));
        const double direction = turn(random);
        const double b_de = std::clamp(a_de + apart * std::cos(direction), -90.0, 90.0);
        const double b_ra = a_ra + apart * std::sin(direction) / std::max(1e-9, std::cos(a_de * kRadiansPerDegree));
        const auto vector = [](double r, double d) {
            const long double rr = r * static_cast<long double>(kRadiansPerDegree);
            const long double dd = d * static_cast<long double>(kRadiansPerDegree);
            return std::array<long double, 3>{std::cos(dd) * std::cos(rr), std::cos(dd) * std::sin(rr), std::sin(dd)};
        };
        const auto u = vector(a_ra, a_de);
        const auto v = vector(b_ra, b_de);
        const long double cross_x = u[1] * v[2] - u[2] * v[1];
        const long double cross_y = u[2] * v[0] - u[0] * v[2];
        const long double cross_z = u[0] * v[1] - u[1] * v[0];
        const long double exact = std::atan2(std::sqrt(cross_x * cross_x + cross_y * cross_y + cross_z * cross_z),
                                             u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) *
                                  static_cast<long double>(kDegreesPerRadian);
        const double error =
            std::abs(static_cast<double>(calculate_angular_distance(at(a_ra, a_de), at(b_ra, b_de)) - exact));
        worst = std::max(worst, error);
    }
    EXPECT_LT(worst, 1e-5) << "the margin assumes a few 1e-6 degrees at most";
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
