#include "candidate_fit.h"

#include "common/error.h"

#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <string>

namespace orvane {

namespace {

// Points of the plane as complex numbers x + iy, in the canvas's axes
// (x to the right, y downwards) for both sides of the fit, so that the
// similarity is z -> a z + t with a = scale * e^(i rotation): a rotation by
// a positive angle turns clockwise on the screen.
using PlanePoint = std::complex<double>;

using Vector3 = std::array<double, 3>;

double dot(const Vector3& a, const Vector3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vector3 unit_vector(const SkyPosition& position)
{
    const double ra = position.ra * kRadiansPerDegree;
    const double de = position.de * kRadiansPerDegree;
    return {std::cos(de) * std::cos(ra), std::cos(de) * std::sin(ra), std::sin(de)};
}

// The plane tangent to the sky at a point: its unit vector and the unit
// vectors east and north along the sky there.
struct TangentPlane {
    Vector3 centre;
    Vector3 east;
    Vector3 north;
};

// The tangent plane at the normalised mean of the stars' unit vectors, or
// nothing when the mean has no direction (stars spread evenly around the
// sphere).
std::optional<TangentPlane> tangent_plane_at_centroid(const std::vector<Vector3>& stars)
{
    Vector3 sum = {0, 0, 0};
    for (const Vector3& star : stars) {
        for (std::size_t k = 0; k < 3; ++k) sum[k] += star[k];
    }
    const double length = std::sqrt(dot(sum, sum));
    if (!(length > 0)) return std::nullopt;
    const Vector3 centre = {sum[0] / length, sum[1] / length, sum[2] / length};
    const double ra = std::atan2(centre[1], centre[0]);
    const double de = std::atan2(centre[2], std::hypot(centre[0], centre[1]));
    return TangentPlane{centre,
                        {-std::sin(ra), std::cos(ra), 0},
                        {-std::sin(de) * std::cos(ra), -std::sin(de) * std::sin(ra), std::cos(de)}};
}

// Gnomonic images of the stars on the tangent plane at their centroid, in
// tangent-plane units (radians near the centre), as the sky is seen from the
// ground and laid on the canvas: north up (-y), east to the left (-x). Nothing
// when a star is 90 degrees or more from the centroid.
std::optional<std::vector<PlanePoint>> project_from_centroid(std::span<const SkyPosition> stars)
{
    std::vector<Vector3> vectors;
    for (const SkyPosition& star : stars) vectors.push_back(unit_vector(star));
    const std::optional<TangentPlane> plane = tangent_plane_at_centroid(vectors);
    if (!plane) return std::nullopt;
    std::vector<PlanePoint> points;
    for (const Vector3& star : vectors) {
        const double cos_distance = dot(star, plane->centre);
        if (!(cos_distance > 0)) return std::nullopt;
        const double east = dot(star, plane->east) / cos_distance;
        const double north = dot(star, plane->north) / cos_distance;
        points.emplace_back(-east, -north);
    }
    return points;
}

PlanePoint mean(const std::vector<PlanePoint>& points)
{
    PlanePoint sum = 0;
    for (const PlanePoint& point : points) sum += point;
    return sum / static_cast<double>(points.size());
}

// The points less their mean.
std::vector<PlanePoint> centred(const std::vector<PlanePoint>& points)
{
    const PlanePoint centre = mean(points);
    std::vector<PlanePoint> result;
    for (const PlanePoint& point : points) result.push_back(point - centre);
    return result;
}

double sum_of_squares(const std::vector<PlanePoint>& points)
{
    double sum = 0;
    for (const PlanePoint& point : points) sum += std::norm(point);
    return sum;
}

// Degrees in (-180, 180].
double half_open_degrees(double radians)
{
    const double degrees = radians * kDegreesPerRadian;
    return degrees <= -180 ? degrees + 360 : degrees;
}

bool all_finite(const CandidateFit& fit)
{
    if (!std::isfinite(fit.rms_px) || !std::isfinite(fit.rms_fraction) || !std::isfinite(fit.deg_per_100px) ||
        !std::isfinite(fit.rotation_deg)) {
        return false;
    }
    for (const double residual : fit.residual_px) {
        if (!std::isfinite(residual)) return false;
    }
    return true;
}

// The least-squares similarity from centred `source` to centred `target`
// (equal lengths, neither all zero), and its residuals. In the plane the
// rotation-only solution of Umeyama (1991) is a = sum(conj(p) q) / sum(|p|^2);
// the translation then takes the one centroid to the other.
std::optional<CandidateFit> fit_centred(const std::vector<PlanePoint>& source, const std::vector<PlanePoint>& target)
{
    PlanePoint correlation = 0;
    for (std::size_t i = 0; i < source.size(); ++i) correlation += std::conj(source[i]) * target[i];
    const PlanePoint similarity = correlation / sum_of_squares(source);
    const double scale = std::abs(similarity);  // canvas pixels per tangent-plane unit
    if (!(scale > 0)) return std::nullopt;

    CandidateFit fit;
    double squared_residuals = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const double residual = std::abs(similarity * source[i] - target[i]);
        fit.residual_px.push_back(residual);
        squared_residuals += residual * residual;
    }
    const auto count = static_cast<double>(source.size());
    fit.rms_px = std::sqrt(squared_residuals / count);
    fit.rms_fraction = fit.rms_px / std::sqrt(sum_of_squares(target) / count);
    fit.deg_per_100px = 100 / scale * kDegreesPerRadian;
    // The canvas's up (0, -1) comes from the source direction
    // conj(e^(i rotation)) * (0, -1) = (-sin r, -cos r); as the source's x is
    // west and its y south, that points sin r east and cos r north: a
    // position angle of r itself.
    fit.rotation_deg = half_open_degrees(std::arg(similarity));
    if (!all_finite(fit)) return std::nullopt;
    return fit;
}

}  // namespace

std::optional<CandidateFit> fit_candidate(std::span<const SkyPosition> stars, std::span<const CanvasPoint> markers)
{
    if (stars.size() != markers.size()) {
        throw Error("cannot fit " + std::to_string(stars.size()) + " stars to " + std::to_string(markers.size()) +
                    " markers");
    }
    if (markers.size() < 3) return std::nullopt;

    const std::optional<std::vector<PlanePoint>> projected = project_from_centroid(stars);
    if (!projected) return std::nullopt;
    const std::vector<PlanePoint> source = centred(*projected);

    std::vector<PlanePoint> canvas;
    for (const CanvasPoint& marker : markers) canvas.emplace_back(marker.x, marker.y);
    const std::vector<PlanePoint> target = centred(canvas);

    if (!(sum_of_squares(source) > 0) || !(sum_of_squares(target) > 0)) return std::nullopt;
    return fit_centred(source, target);
}

std::optional<CandidateFit> fit_candidate(std::span<const Star> stars, const MarkerTable& markers)
{
    std::vector<SkyPosition> positions;
    for (const Star& star : stars) positions.push_back({star.cal_ra, star.cal_de});
    std::vector<CanvasPoint> points;
    for (const MarkerRecord& marker : markers) points.push_back({double(marker.x), double(marker.y)});
    return fit_candidate(positions, points);
}

}  // namespace orvane
