/*
 * Draws stars of known position onto a canvas through a chosen scale, turn and offset, then checks
 * that fit_candidate and fitted_sky_to_canvas find these again. The markers come from draw, which
 * projects about the group's centroid with the test support's gnomonic_offset, not with the
 * GroupProjection tested further down. Stars and markers are paired by their place in the two
 * lists, so the order must be kept from one to the other. Canvas y grows downwards, which is why
 * up on the sky enters with a minus sign. The later tests take inputs that have no fit, the
 * tangent plane itself, and the bound on how far images shift when its centre moves.
 */
#include "search/geometry/candidate_fit.h"

#include "common/error.h"
#include "search/real_inputs.h"
#include "search/sky_projection.h"
#include "starmap/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace orvane {
namespace {

using testing::SkyPoint;
using testing::TangentOffset;

// The seven stars at their positions in the shipped catalogue.
const std::vector<SkyPosition>& big_dipper()
{
    // The catalogue is read on the first call only. If that read throws, the static stays unset
    // and the next call tries again.
    static const std::vector<SkyPosition> stars = [] {
        const Catalogue catalogue = Catalogue::read(ORVANE_CATALOGUE_PATH);
        std::vector<SkyPosition> found;
        for (const std::int32_t hip : testing::kBigDipper) {
            const auto& entries = catalogue.entries();
            const auto entry =
                std::find_if(entries.begin(), entries.end(), [&](const CatalogueEntry& e) { return e.hip == hip; });
            // A missing star ends the test at once; leaving it out would shorten the list and give
            // the later stars a different place in it.
            if (entry == entries.end()) throw Error("HIP " + std::to_string(hip) + " is not in the catalogue");
            found.push_back({entry->ra, entry->de});
        }
        return found;
    }();
    return stars;
}

// The direction of the normalised mean of the positions' unit vectors.
SkyPoint centroid(const std::vector<SkyPosition>& stars)
{
    // Vectors are added because angles do not average across the zero hour: right ascensions 350
    // and 10 would average to 180, while their vectors point to 0.
    double x = 0, y = 0, z = 0;
    for (const SkyPosition& star : stars) {
        const double ra = star.ra * kRadiansPerDegree;
        const double de = star.de * kRadiansPerDegree;
        x += std::cos(de) * std::cos(ra);
        y += std::cos(de) * std::sin(ra);
        z += std::sin(de);
    }
    // atan2 needs only the ratios, so the sum is never divided by the count. The right ascension
    // comes out between -180 and 180, so it can be negative.
    return {std::atan2(y, x) * kDegreesPerRadian, std::atan2(z, std::hypot(x, y)) * kDegreesPerRadian};
}

// A direction on the sky as its east and north components.
struct SkyDirection {
    double east = 0;
    double north = 0;
};

// How a picture of the stars lies on the canvas: the sky directions that
// point up and to the right on it, its scale and where the stars' centroid
// falls.
struct Drawing {
    // `up` and `right` are unit vectors at right angles. For a sky that is not mirrored, `right`
    // is (-up.north, up.east); the opposite sign would draw a mirror image, which no similarity
    // can fit.
    SkyDirection up;
    SkyDirection right;
    double pixels_per_radian = 0;
    double x0 = 0;
    double y0 = 0;
};

// A picture of the sky seen from the ground whose "up" points to position
// angle `up_deg` (north through east): turned clockwise by that angle from
// north up, east to the left.
Drawing turned_drawing(double up_deg, double pixels_per_radian, double x0, double y0)
{
    const double pa = up_deg * kRadiansPerDegree;
    // At 0 degrees up is (0, 1), north, and right is (-1, 0), west, so east lies to the left. At
    // 90 degrees up is east and right is north.
    return {{std::sin(pa), std::cos(pa)}, {-std::cos(pa), std::sin(pa)}, pixels_per_radian, x0, y0};
}

// The dot product: how far the offset reaches in the given direction, negative when it points the
// other way.
double along(TangentOffset offset, SkyDirection direction)
{
    return offset.east * direction.east + offset.north * direction.north;
}

// With north up, 2000 pixels per radian and the centroid at (800, 600), a star 0.05 north of the
// centre lands at (800, 500) and one 0.05 east of it at (700, 600).
std::vector<CanvasPoint> draw(const std::vector<SkyPosition>& stars, const Drawing& drawing)
{
    const SkyPoint centre = centroid(stars);
    std::vector<CanvasPoint> points;
    for (const SkyPosition& star : stars) {
        const TangentOffset offset = testing::gnomonic_offset(centre, {star.ra, star.de});
        points.push_back({drawing.x0 + drawing.pixels_per_radian * along(offset, drawing.right),
                          drawing.y0 - drawing.pixels_per_radian * along(offset, drawing.up)});
    }
    return points;
}

// Rounding moves a point by at most half a pixel on each axis, so by at most about 0.71 pixels in
// all.
std::vector<CanvasPoint> rounded(std::vector<CanvasPoint> points)
{
    for (CanvasPoint& point : points) point = {std::round(point.x), std::round(point.y)};
    return points;
}

// The fit reports its scale in this unit: 2000 pixels per radian make 0.05 radians per 100 pixels,
// about 2.86 degrees.
double degrees_per_100px(double pixels_per_radian)
{
    return 100 / pixels_per_radian * kDegreesPerRadian;
}

// The difference of two angles in degrees, brought into [0, 180].
double angle_between(double a, double b)
{
    // 179.5 and -179.5 differ by 359, which the next line turns into the 1 degree that really lies
    // between them.
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360 - d);
}

// A division by a vanishing spread would show up as NaN or infinity here, though the optional
// itself holds a value.
void expect_finite(const CandidateFit& fit)
{
    EXPECT_TRUE(std::isfinite(fit.rms_px));
    EXPECT_TRUE(std::isfinite(fit.rms_fraction));
    EXPECT_TRUE(std::isfinite(fit.deg_per_100px));
    EXPECT_TRUE(std::isfinite(fit.rotation_deg));
    for (const double residual : fit.residual_px) EXPECT_TRUE(std::isfinite(residual));
}

struct KnownSimilarity {
    double pixels_per_radian;
    double up_deg;
    double x0;
    double y0;
};

// Each up_deg must lie above -180 and at most at 180, the range the fit reports in, because the
// exact test compares the two numbers without wrapping them.
const KnownSimilarity kSimilarities[] = {
    {2000, 30, 800, 600},
    {12'000, -123.4, 5000, 4000},
    {700, 179.5, 300, 250},
    {50'000, 0, 20'000, 20'000},
};

TEST(CandidateFit, RecoversAKnownSimilarityOfRealStars)
{
    for (const KnownSimilarity& known : kSimilarities) {
        SCOPED_TRACE("up at " + std::to_string(known.up_deg) + ", " + std::to_string(known.pixels_per_radian) +
                     " px/rad");
        const auto markers =
            draw(big_dipper(), turned_drawing(known.up_deg, known.pixels_per_radian, known.x0, known.y0));
        const auto fit = fit_candidate(big_dipper(), markers);
        ASSERT_TRUE(fit);
        const double expected_scale = degrees_per_100px(known.pixels_per_radian);
        EXPECT_NEAR(fit->deg_per_100px, expected_scale, expected_scale * 1e-12);
        EXPECT_NEAR(fit->rotation_deg, known.up_deg, 1e-9);
        ASSERT_EQ(fit->residual_px.size(), markers.size());
        // The markers are not rounded here, so nothing but floating-point error may be left over.
        for (const double residual : fit->residual_px) EXPECT_LT(residual, 1e-9);
        EXPECT_LT(fit->rms_px, 1e-9);
        EXPECT_LT(fit->rms_fraction, 1e-12);
    }
}

TEST(CandidateFit, WholePixelPatternsFitWithinAPixel)
{
    for (const KnownSimilarity& known : kSimilarities) {
        SCOPED_TRACE("up at " + std::to_string(known.up_deg));
        const auto markers =
            rounded(draw(big_dipper(), turned_drawing(known.up_deg, known.pixels_per_radian, known.x0, known.y0)));
        const auto fit = fit_candidate(big_dipper(), markers);
        ASSERT_TRUE(fit);
        for (const double residual : fit->residual_px) EXPECT_LT(residual, 1);
        // Whole pixels cannot match the drawn places exactly, so a residual of zero would mean
        // that the rounding never reached the fit.
        EXPECT_GT(fit->rms_px, 0);
        EXPECT_LT(fit->rms_fraction, 0.01);
        EXPECT_LT(angle_between(fit->rotation_deg, known.up_deg), 0.5);
    }
}

TEST(CandidateFit, FitsStarsAndMarkersAsTheSearchHoldsThem)
{
    std::vector<Star> stars;
    std::vector<SkyPoint> sky;
    for (const SkyPosition& p : big_dipper()) {
        // Every star has the same hip and mag, so only cal_ra and cal_de can tell the fit where
        // the stars are.
        stars.push_back(Star{.hip = 1, .mag = 2, .cal_ra = p.ra, .cal_de = p.de});
        sky.push_back({p.ra, p.de});
    }
    const MarkerTable markers = number_markers(testing::project_gnomonic(centroid(big_dipper()), sky, 3000, 900, 700));

    const auto fit = fit_candidate(stars, markers);

    ASSERT_TRUE(fit);
    for (const double residual : fit->residual_px) EXPECT_LT(residual, 1);
    EXPECT_NEAR(fit->deg_per_100px, degrees_per_100px(3000), 0.01);
    EXPECT_LT(angle_between(fit->rotation_deg, 0), 0.1);
}

TEST(CandidateFit, MirrorImageFitsBadly)
{
    auto markers = draw(big_dipper(), turned_drawing(0, 2000, 800, 600));
    // Reflects the picture about x = 800, the place of the centroid, so only its handedness
    // changes. Turning, scaling and shifting cannot undo that.
    for (CanvasPoint& point : markers) point.x = 1600 - point.x;

    const auto fit = fit_candidate(big_dipper(), markers);

    ASSERT_TRUE(fit);
    EXPECT_GT(fit->rms_fraction, 0.2);
    // Pins the actual misfit of this group; the looser check above only says that it is bad.
    EXPECT_NEAR(fit->rms_fraction, 0.48, 0.01);
}

// The group turned about the pole so that its centroid lies at 0h: some of
// its stars just below 360 degrees of right ascension, some just above 0.
std::vector<SkyPosition> across_zero_hours(const std::vector<SkyPosition>& stars)
{
    const double shift = centroid(stars).ra;
    std::vector<SkyPosition> moved;
    // The shift is at most 180, so adding 360 keeps the value positive and fmod brings it into [0,
    // 360): a star at 10 with a shift of 20 goes to 350.
    for (const SkyPosition& star : stars) moved.push_back({std::fmod(star.ra - shift + 360, 360.0), star.de});
    return moved;
}

TEST(CandidateFit, GroupAcrossZeroHoursFitsAsElsewhere)
{
    const std::vector<SkyPosition> moved = across_zero_hours(big_dipper());
    // These two checks make sure that the group really straddles the zero hour; otherwise the
    // comparison below would prove nothing.
    ASSERT_TRUE(std::any_of(moved.begin(), moved.end(), [](const SkyPosition& s) { return s.ra > 340; }));
    ASSERT_TRUE(std::any_of(moved.begin(), moved.end(), [](const SkyPosition& s) { return s.ra < 20; }));
    // The markers are drawn from the group where it really is. A turn about the pole changes
    // neither the group's shape nor its direction to north, so both fits must give the same
    // numbers.
    const auto markers = rounded(draw(big_dipper(), turned_drawing(-40, 4000, 1000, 1000)));

    const auto here = fit_candidate(big_dipper(), markers);
    const auto there = fit_candidate(moved, markers);

    ASSERT_TRUE(here);
    ASSERT_TRUE(there);
    EXPECT_NEAR(there->rms_px, here->rms_px, 1e-9);
    EXPECT_NEAR(there->rms_fraction, here->rms_fraction, 1e-12);
    EXPECT_NEAR(there->deg_per_100px, here->deg_per_100px, 1e-12);
    EXPECT_NEAR(there->rotation_deg, here->rotation_deg, 1e-9);
    EXPECT_LT(there->rms_fraction, 0.01);
}

struct RotationCase {
    const char* name;
    Drawing drawing;
    double expected_deg;
};

TEST(CandidateFit, RotationIsThePositionAngleOfUpNorthThroughEast)
{
    const double h = std::sqrt(0.5);
    // The expected angle is atan2(up.east, up.north): south-west up has both components negative,
    // which gives -135.
    const RotationCase cases[] = {
        {"north up", {{0, 1}, {-1, 0}, 2000, 500, 500}, 0},
        {"east up", {{1, 0}, {0, 1}, 2000, 500, 500}, 90},
        {"west up", {{-1, 0}, {0, -1}, 2000, 500, 500}, -90},
        {"south up", {{0, -1}, {1, 0}, 2000, 500, 500}, 180},
        {"north-east up", {{h, h}, {-h, h}, 2000, 500, 500}, 45},
        {"south-west up", {{-h, -h}, {h, -h}, 2000, 500, 500}, -135},
    };
    for (const RotationCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fit = fit_candidate(big_dipper(), draw(big_dipper(), c.drawing));
        ASSERT_TRUE(fit);
        EXPECT_GT(fit->rotation_deg, -180);
        EXPECT_LE(fit->rotation_deg, 180);
        // Compared around the circle, because with south up a rounding error may turn 180 into a
        // value just above -180.
        EXPECT_LT(angle_between(fit->rotation_deg, c.expected_deg), 1e-9);
        EXPECT_LT(fit->rms_px, 1e-9);
    }
}

// A similarity has four unknowns and two markers give four coordinates, so two would fit perfectly
// whatever the stars and the residuals would say nothing.
TEST(CandidateFit, NoFitWithoutThreeMarkers)
{
    const std::vector<SkyPosition> stars = big_dipper();
    const auto markers = draw(stars, turned_drawing(0, 2000, 500, 500));
    for (std::size_t count = 0; count < 3; ++count) {
        SCOPED_TRACE(count);
        EXPECT_FALSE(fit_candidate(std::span(stars).first(count), std::span(markers).first(count)));
    }
    EXPECT_TRUE(fit_candidate(std::span(stars).first(3), std::span(markers).first(3)));
}

struct DegenerateCase {
    const char* name;
    std::vector<SkyPosition> stars;
    std::vector<CanvasPoint> markers;
    bool fits;
};

TEST(CandidateFit, DegenerateInputsAreRefusedOrFinite)
{
    const std::vector<CanvasPoint> triangle = {{100, 100}, {200, 100}, {100, 250}};
    const std::vector<SkyPosition> small_group = {{10, 20}, {11, 20}, {10, 21.5}};
    // Two distinct points on each side are enough to fix scale and turn, so lines and one doubled
    // marker still fit. Without any spread there is no scale. Three stars evenly spaced on the
    // equator have vectors that cancel, so there is no centroid. In the fourth case the centroid
    // lies near right ascension 10, about 160 degrees from the last star, which then has no image
    // on the tangent plane.
    const DegenerateCase cases[] = {
        {"all markers on one pixel", small_group, {{50, 50}, {50, 50}, {50, 50}}, false},
        {"all stars on one point", {{10, 20}, {10, 20}, {10, 20}}, triangle, false},
        {"stars around the equator", {{0, 0}, {120, 0}, {240, 0}}, triangle, false},
        {"a star beyond 90 degrees", {{0, 0}, {0, 0}, {170, 0}}, triangle, false},
        {"two markers on one pixel", small_group, {{100, 100}, {100, 100}, {100, 250}}, true},
        {"markers in a line", small_group, {{100, 100}, {200, 100}, {300, 100}}, true},
        {"stars in a line", {{10, 20}, {11, 20}, {12, 20}}, triangle, true},
        {"group around the pole", {{0, 89}, {120, 89}, {240, 88}}, triangle, true},
    };
    for (const DegenerateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fit = fit_candidate(c.stars, c.markers);
        EXPECT_EQ(fit.has_value(), c.fits);
        if (fit) expect_finite(*fit);
    }
}

// The exposed similarity is the one whose numbers the fit reports: stars
// drawn through a known similarity come back on their markers, and so does
// any other position drawn the same way (about the same centroid).
TEST(SkyToCanvas, TakesStarsDrawnThroughAKnownSimilarityOntoTheirMarkers)
{
    const SkyPoint centre = centroid(big_dipper());
    const std::vector<SkyPosition> elsewhere = {{centre.ra + 7, centre.de - 4}, {centre.ra - 12, centre.de + 9}};
    for (const KnownSimilarity& known : kSimilarities) {
        SCOPED_TRACE("up at " + std::to_string(known.up_deg));
        const Drawing drawing = turned_drawing(known.up_deg, known.pixels_per_radian, known.x0, known.y0);
        const std::vector<CanvasPoint> markers = draw(big_dipper(), drawing);

        const auto transform = fitted_sky_to_canvas(big_dipper(), markers);

        ASSERT_TRUE(transform);
        // The transform's scale is in pixels per radian, the inverse sense of the fit's degrees
        // per 100 pixels.
        EXPECT_NEAR(transform->scale(), known.pixels_per_radian, known.pixels_per_radian * 1e-12);
        // ASSERT_TRUE leaves only the lambda, so a star without a point is reported before it is
        // dereferenced and the loops go on to the next one.
        const auto expect_drawn = [&](const SkyPosition& star, const CanvasPoint& expected) {
            const auto point = (*transform)(star);
            ASSERT_TRUE(point);
            EXPECT_NEAR(point->x, expected.x, 1e-6);
            EXPECT_NEAR(point->y, expected.y, 1e-6);
        };
        for (std::size_t i = 0; i < markers.size(); ++i) expect_drawn(big_dipper()[i], markers[i]);
        for (const SkyPosition& star : elsewhere) {
            const TangentOffset offset = testing::gnomonic_offset(centre, {star.ra, star.de});
            expect_drawn(star, {drawing.x0 + drawing.pixels_per_radian * along(offset, drawing.right),
                                drawing.y0 - drawing.pixels_per_radian * along(offset, drawing.up)});
        }
    }
}

TEST(SkyToCanvas, ResidualsAreTheFitsAndFarSideStarsHaveNoPoint)
{
    const auto markers = rounded(draw(big_dipper(), turned_drawing(-40, 4000, 1000, 1000)));
    const auto fit = fit_candidate(big_dipper(), markers);
    const auto transform = fitted_sky_to_canvas(big_dipper(), markers);
    ASSERT_TRUE(fit);
    ASSERT_TRUE(transform);
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const auto point = (*transform)(big_dipper()[i]);
        ASSERT_TRUE(point);
        // A residual is the distance from a star's image to its own marker, which ties the
        // transform to the numbers of the fit.
        EXPECT_NEAR(std::hypot(point->x - markers[i].x, point->y - markers[i].y), fit->residual_px[i], 1e-9);
    }
    const SkyPosition centre = transform->projection().centre();
    // The point opposite the centre: for a centre at (185, 55) it is (5, -55). A tangent plane has
    // no image of the far hemisphere.
    EXPECT_FALSE((*transform)({std::fmod(centre.ra + 180, 360.0), -centre.de}));
    // The transform is refused on the same grounds as the fit: fewer than three pairs, or stars
    // whose directions cancel.
    EXPECT_FALSE(fitted_sky_to_canvas(std::span(big_dipper()).first(2), std::span(markers).first(2)));
    EXPECT_FALSE(
        fitted_sky_to_canvas(std::vector<SkyPosition>{{0, 0}, {120, 0}, {240, 0}}, std::span(markers).first(3)));
}

TEST(GroupProjection, PutsTheCentroidAtTheOriginNorthUpEastLeft)
{
    const std::vector<SkyPosition> stars = {{100, 30}, {102, 30}, {101, 32}};
    const auto projection = GroupProjection::at_centroid(stars);
    ASSERT_TRUE(projection);
    const SkyPosition centre = projection->centre();
    const SkyPoint expected = centroid(stars);
    EXPECT_NEAR(centre.ra, expected.ra, 1e-12);
    EXPECT_NEAR(centre.de, expected.de, 1e-12);
    const auto origin = projection->project(centre);
    ASSERT_TRUE(origin);
    EXPECT_NEAR(origin->x, 0, 1e-15);
    EXPECT_NEAR(origin->y, 0, 1e-15);
    const auto north = projection->project({centre.ra, centre.de + 1});
    const auto east = projection->project({centre.ra + 1, centre.de});
    ASSERT_TRUE(north && east);
    EXPECT_LT(north->y, 0);  // up
    EXPECT_LT(east->x, 0);   // to the left
    for (const SkyPosition& star : stars) {
        // The inner result is dereferenced unchecked, which holds because these stars lie within a
        // few degrees of the centre.
        const SkyPosition back = projection->unproject(*projection->project(star));
        EXPECT_NEAR(back.ra, star.ra, 1e-9);
        EXPECT_NEAR(back.de, star.de, 1e-9);
    }
    // An empty list has no mean direction, so there is no plane to return.
    EXPECT_FALSE(GroupProjection::at_centroid(std::vector<SkyPosition>{}));
}

// The quick plane is tangent_at's to within rounding everywhere, poles and
// the zero hour included: the same images of nearby and far stars.
TEST(GroupProjection, QuickTangentPlaneIsTangentAtsPlane)
{
    // The position serves to place the test stars around the centre; the planes are built from the
    // vector alone.
    std::vector<std::pair<SkyPosition, UnitVector>> centres;
    for (const SkyPosition centre : {SkyPosition{0, 0},
                                     {101.5, 32},
                                     {359.99, -45},
                                     {180, 89.9999},
                                     {270, -89},
                                     {45, 90},
                                     {200, -90},
                                     {0.0001, 60}}) {
        centres.emplace_back(centre, unit_vector(centre));
    }
    // Computed from degrees, a pole can keep a tiny x or y, since the cosine of a rounded right
    // angle is not exactly zero. These two have true zeros.
    centres.push_back({{0, 90}, {0, 0, 1}});  // the poles exactly, where ra has no value
    centres.push_back({{0, -90}, {0, 0, -1}});
    for (const auto& [centre, direction] : centres) {
        SCOPED_TRACE(::testing::Message() << centre.ra << " " << centre.de);
        const GroupProjection exact = GroupProjection::tangent_at(direction);
        const GroupProjection quick = GroupProjection::tangent_at_quickly(direction);
        for (const SkyPosition offset : {SkyPosition{0, 0}, {3, 1}, {-20, -30}, {150, 10}, {60, -40}}) {
            // The clamp keeps stars near a pole at valid declinations: 89.9999 plus 1 becomes 90.
            const UnitVector star =
                unit_vector({centre.ra + offset.ra, std::clamp(centre.de + offset.de, -90.0, 90.0)});
            const auto a = exact.project_direction(star);
            const auto b = quick.project_direction(star);
            // The two planes must also agree on which stars have no image at all.
            ASSERT_EQ(a.has_value(), b.has_value());
            if (!a) continue;
            // The tolerance grows with the image's distance, because images run off towards
            // infinity near 90 degrees from the centre and their rounding error grows with them.
            EXPECT_NEAR(b->x, a->x, 1e-12 * (1 + std::abs(a->x)));
            EXPECT_NEAR(b->y, a->y, 1e-12 * (1 + std::abs(a->y)));
        }
    }
}

// The result is the axis about which `a` turns towards `b` through a positive angle; swapping the
// arguments reverses the turn.
UnitVector cross(const UnitVector& a, const UnitVector& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The sphere turned by `angle` about the unit `axis` (Rodrigues).
UnitVector turned(const UnitVector& v, const UnitVector& axis, double angle)
{
    const UnitVector across = cross(axis, v);
    const double along = dot(axis, v) * (1 - std::cos(angle));
    UnitVector out;
    for (std::size_t k = 0; k < 3; ++k) out[k] = v[k] * std::cos(angle) + across[k] * std::sin(angle) + axis[k] * along;
    return out;
}

// value() throws when the direction has no image, so such a case fails the test instead of giving
// a meaningless number.
std::complex<double> image(const GroupProjection& plane, const UnitVector& direction)
{
    const CanvasPoint point = plane.project_direction(direction).value();
    return {point.x, point.y};
}

// Images of directions on two tangent planes, measured against the bound:
// the second plane's centre is turned onto the first's, which carries its
// images onto the first plane in matching axes. Never beyond the bound, and
// on the line of the shift, at the far edge, the deviation is the closed
// form T d (T + d) / (1 - T d) of tan(a - b), about two thirds of it.
TEST(GroupProjection, ReprojectionDeviationBoundsTheImagesOfAShiftedPlane)
{
    // The fixed seed lets a failing draw be repeated.
    std::mt19937 random(20261216);
    std::uniform_real_distribution<double> unit(0, 1);
    for (const double shift : {0.001, 0.02, 0.1, 0.3}) {
        for (const double extent : {0.05, 0.3, 0.8, 1.2}) {
            SCOPED_TRACE(::testing::Message() << "shift " << shift << " extent " << extent);
            // Taking the arcsine of an even draw spreads the centres evenly over the sphere
            // instead of crowding them at the poles: a draw of 0.75 gives declination 30.
            const UnitVector centre =
                unit_vector({360 * unit(random), std::asin(2 * unit(random) - 1) / kRadiansPerDegree});
            const GroupProjection first = GroupProjection::tangent_at(centre);
            const double heading = 2 * std::numbers::pi * unit(random);
            const std::complex<double> way = std::polar(1.0, heading);
            // A direction at angle `shift` from the centre has its image at distance tan(shift),
            // here along the chosen heading.
            const std::complex<double> other_at = std::tan(shift) * way;
            const UnitVector other = first.direction_of({other_at.real(), other_at.imag()});
            // The axis at right angles to both centres. The division brings it to unit length,
            // which `turned` requires, and the assertion after it confirms that a turn by +shift
            // takes `other` to `centre`.
            const UnitVector axis = [&] {
                UnitVector a = cross(other, centre);
                const double length = std::sqrt(dot(a, a));
                for (double& c : a) c /= length;
                return a;
            }();
            ASSERT_NEAR(dot(turned(other, axis, shift), centre), 1, 1e-12);
            const double t = std::tan(extent);
            // The two arguments differ in kind: the extent goes in as its tangent, the distance on
            // the plane, and the shift as its sine.
            const double bound = reprojection_deviation(t, std::sin(shift));
            // Where the first centre lands after the turn. Subtracting it removes the plain
            // displacement that all images share, so only the distortion is measured.
            const std::complex<double> constant = image(first, turned(centre, axis, shift));
            const auto deviation = [&](std::complex<double> w) {
                const UnitVector u = first.direction_of({w.real(), w.imag()});
                return std::abs(image(first, turned(u, axis, shift)) - w - constant);
            };
            for (int i = 0; i < 400; ++i) {
                // Every fourth point lies on the rim, 100 of the 400, and the square root spreads
                // the others evenly over the disc. The largest extent and shift add up to 1.5,
                // still below a right angle, so each image exists.
                const std::complex<double> w =
                    std::polar(t * std::sqrt(i % 4 == 0 ? 1 : unit(random)), 2 * std::numbers::pi * unit(random));
                EXPECT_LE(deviation(w), bound) << w;
            }
            const double d = std::tan(shift);
            // The rim point opposite the shift ends up at angle extent + shift. For 1.2 and 0.3
            // its image lies at tan(1.5), about 14.10; less 2.57 for the point and 0.31 for the
            // displacement, that leaves 11.22.
            const double far_edge = deviation(-t * way);
            EXPECT_NEAR(far_edge, t * d * (t + d) / (1 - t * d), 1e-9 * (1 + far_edge));
            // Keeps the bound useful: one that was merely huge would pass the check above but fail
            // here.
            EXPECT_GE(far_edge, 0.6 * bound);
        }
    }
}

TEST(GroupProjection, ReprojectionDeviationIsInfiniteWithoutABound)
{
    // Without a shift the planes coincide and nothing deviates.
    EXPECT_EQ(reprojection_deviation(0.5, 0), 0);
    // For an extent of 10 and a sine of 0.2 the product with the tangent is about 2.04, past the 1
    // at which images run to infinity. Negative and NaN inputs must give infinity too, so that a
    // caller comparing against the bound never takes them for a small deviation.
    for (const auto& [extent, shift] : std::vector<std::pair<double, double>>{
             {std::numeric_limits<double>::infinity(), 0.1}, {1, 1}, {10, 0.2}, {1, -0.1}, {std::nan(""), 0.1}}) {
        EXPECT_EQ(reprojection_deviation(extent, shift), std::numeric_limits<double>::infinity())
            << extent << " " << shift;
    }
}

// Lists that cannot be paired raise an Error, unlike inputs that merely have no fit. With only two
// markers here, the lengths must be compared before the minimum of three is, or the call would
// quietly return nothing.
TEST(CandidateFit, RefusesListsOfDifferentLengths)
{
    const std::vector<SkyPosition> stars = {{10, 20}, {11, 20}, {10, 21}};
    const std::vector<CanvasPoint> markers = {{0, 0}, {10, 0}};
    EXPECT_THROW(fit_candidate(stars, markers), Error);
}

}  // namespace
}  // namespace orvane
