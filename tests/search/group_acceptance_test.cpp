// The acceptance rule of the verified matcher against hand-made groups whose
// centre and residuals are known: the 60 degree group limit, the match
// radius, and half the distance to the nearest other marker.
#include "search/verified/group_acceptance.h"

#include "common/error.h"
#include "starmap/sky_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvane {
namespace {

// The star in the direction (x, y, z), which need not be of unit length.
Star star_towards(std::int32_t hip, double x, double y, double z)
{
    const double length = std::sqrt(x * x + y * y + z * z);
    const double ra = std::atan2(y, x) * kDegreesPerRadian;
    const double de = std::asin(z / length) * kDegreesPerRadian;
    return Star{hip, 4, ra, de, 0, 0, ra, de};
}

// Four stars `angle_deg` from RA 0, Dec 0 to the north, south, east and
// west: their centre is RA 0, Dec 0, and their images on its tangent plane
// form a square.
std::vector<Star> cross_of_stars(double angle_deg)
{
    const double c = std::cos(angle_deg * kRadiansPerDegree);
    const double s = std::sin(angle_deg * kRadiansPerDegree);
    return {star_towards(1, c, 0, s), star_towards(2, c, s, 0), star_towards(3, c, 0, -s), star_towards(4, c, -s, 0)};
}

MarkerTable square_markers()
{
    return number_markers({{2000, 1000}, {1000, 2000}, {2000, 3000}, {3000, 2000}});
}

TEST(GroupAcceptance, TheSquareItselfFitsExactly)
{
    const std::optional<CandidateFit> fit = fit_candidate(cross_of_stars(30), square_markers());
    ASSERT_TRUE(fit);
    for (const double residual : fit->residual_px) EXPECT_LT(residual, 1e-6);
}

struct GroupRadiusCase {
    double angle_deg;
    bool accepted;
};

class GroupAcceptanceRadius : public ::testing::TestWithParam<GroupRadiusCase> {};

// Residuals of 0 at any angle: only the group limit refuses.
TEST_P(GroupAcceptanceRadius, AcceptsStarsLessThanSixtyDegreesFromTheCentre)
{
    const GroupAcceptance acceptance(square_markers(), 10);
    EXPECT_EQ(acceptance.accepted(cross_of_stars(GetParam().angle_deg)).has_value(), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(Tables, GroupAcceptanceRadius,
                         ::testing::Values(GroupRadiusCase{10, true}, GroupRadiusCase{59, true},
                                           GroupRadiusCase{61, false}, GroupRadiusCase{80, false}),
                         [](const auto& test) { return "Degrees" + std::to_string(int(test.param.angle_deg)); });

// The square's four stars and a fifth at its centre, marked on a square of
// side 2000 px whose centre marker is moved `shift` px to the right. The
// fitted similarity is the square's own, moved shift / 5 (the corners' sum
// is 0), so the centre marker's residual is 4 shift / 5, and its nearest
// markers are the two corners on its right, sqrt((1000 - shift)^2 + 1000^2)
// away: half that is 528.1 at a shift of 660 and 527.9 at 661.
std::vector<Star> cross_with_centre()
{
    std::vector<Star> stars = cross_of_stars(5);
    stars.push_back(star_towards(5, 1, 0, 0));
    return stars;
}

MarkerTable square_with_centre(int shift)
{
    return number_markers({{1000, 1000}, {1000, 3000}, {3000, 3000}, {3000, 1000}, {2000 + shift, 2000}});
}

struct ResidualCase {
    const char* name;
    int shift;
    double radius_px;
    bool accepted;
};

class GroupAcceptanceResidual : public ::testing::TestWithParam<ResidualCase> {};

TEST_P(GroupAcceptanceResidual, AcceptsResidualsWithinTheRadiusAndUnderHalfTheGap)
{
    const ResidualCase& row = GetParam();
    const MarkerTable markers = square_with_centre(row.shift);
    const std::optional<CandidateFit> fit = fit_candidate(cross_with_centre(), markers);
    ASSERT_TRUE(fit);
    EXPECT_NEAR(fit->residual_px[4], 0.8 * row.shift, 1e-6);
    const GroupAcceptance acceptance(markers, row.radius_px);
    EXPECT_NEAR(acceptance.half_gaps()[4], std::hypot(1000.0 - row.shift, 1000.0) / 2, 1e-9);
    EXPECT_EQ(acceptance.accepted(cross_with_centre()).has_value(), row.accepted) << row.name;
}

INSTANTIATE_TEST_SUITE_P(Tables, GroupAcceptanceResidual,
                         ::testing::Values(ResidualCase{"WithinTheRadius", 100, 81, true},
                                           ResidualCase{"BeyondTheRadius", 100, 79, false},
                                           ResidualCase{"JustUnderHalfTheGap", 660, 1000, true},
                                           ResidualCase{"JustOverHalfTheGap", 661, 1000, false},
                                           ResidualCase{"FarOverHalfTheGap", 900, 1000, false}),
                         [](const auto& test) { return std::string(test.param.name); });

// Two stars on one point marked by two markers on one pixel fit exactly,
// but a residual of 0 is not under half a gap of 0.
TEST(GroupAcceptance, RefusesMarkersOnOnePixel)
{
    const MarkerTable markers = number_markers({{100, 100}, {100, 100}, {400, 100}});
    EXPECT_TRUE(has_markers_on_one_pixel(markers));
    EXPECT_FALSE(has_markers_on_one_pixel(square_markers()));
    const std::vector<Star> stars = {star_towards(1, 1, 0, 0), star_towards(2, 1, 0, 0), star_towards(3, 1, 0.05, 0)};
    const std::optional<CandidateFit> fit = fit_candidate(stars, markers);
    ASSERT_TRUE(fit);
    for (const double residual : fit->residual_px) EXPECT_LT(residual, 1e-6);
    EXPECT_FALSE(GroupAcceptance(markers, 50).accepted(stars));
}

TEST(GroupAcceptance, RefusesStarsNotOnePerMarker)
{
    const GroupAcceptance acceptance(square_markers(), 10);
    EXPECT_THROW(acceptance.accepted(cross_with_centre()), Error);
}

}  // namespace
}  // namespace orvane
