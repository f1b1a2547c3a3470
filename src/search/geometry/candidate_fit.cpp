#include "candidate_fit.h"

#include "common/error.h"

#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>
#include <string>

namespace orvane {

namespace {

// Points of the plane as complex numbers x + iy, in the canvas's axes
// (x to the right, y downwards) for both sides of the fit, so that the
// similarity is z -> a z + t with a = scale * e^(i rotation): a rotation by
// a positive angle turns clockwise on the screen.
using PlanePoint = std::complex<double>;

PlanePoint as_plane_point(const CanvasPoint& point)
{
    return {point.x, point.y};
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

PlanePoint least_squares_factor(const std::vector<PlanePoint>& source, const std::vector<PlanePoint>& target)
{
    PlanePoint correlation = 0;
    for (std::size_t i = 0; i < source.size(); ++i) correlation += std::conj(source[i]) * target[i];
    return correlation / sum_of_squares(source);
}

// The fit of the similarity z -> a z from centred `source` to centred
// `target` (equal lengths, neither all zero): its residuals and summary.
std::optional<CandidateFit> fit_of(const std::vector<PlanePoint>& source, const std::vector<PlanePoint>& target,
                                   PlanePoint similarity)
{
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

SkyToCanvas::SkyToCanvas(GroupProjection projection, std::complex<double> similarity, std::complex<double> plane_centre,
                         std::complex<double> canvas_centre, bool mirrored)
    : projection_(projection),
      similarity_(similarity),
      plane_centre_(plane_centre),
      canvas_centre_(canvas_centre),
      mirrored_(mirrored)
{
}

std::optional<CanvasPoint> SkyToCanvas::operator()(const SkyPosition& position) const
{
    const std::optional<CanvasPoint> plane = projection_.project(position);
    if (!plane) return std::nullopt;
    const PlanePoint canvas = similarity_ * (as_plane_point(*plane) - plane_centre_) + canvas_centre_;
    return CanvasPoint{mirrored_ ? -canvas.real() : canvas.real(), canvas.imag()};
}

namespace {

// A similarity solved for: the stars' projection, both point sets with the
// centroids they were centred on, and the least-squares factor a of
// z -> a z between the centred sets (Umeyama 1991; in the plane the
// rotation-only solution is a = sum(conj(p) q) / sum(|p|^2)).
struct SolvedSimilarity {
    GroupProjection projection;
    PlanePoint plane_centre;
    PlanePoint canvas_centre;
    std::vector<PlanePoint> source;  // the stars on the plane, centred
    std::vector<PlanePoint> target;  // the markers, centred
    PlanePoint similarity;
};

std::optional<SolvedSimilarity> solve_similarity(std::span<const SkyPosition> stars,
                                                 std::span<const CanvasPoint> markers)
{
    if (stars.size() != markers.size()) {
        throw Error("cannot fit " + std::to_string(stars.size()) + " stars to " + std::to_string(markers.size()) +
                    " markers");
    }
    if (markers.size() < 3) return std::nullopt;

    const std::optional<GroupProjection> projection = GroupProjection::at_centroid(stars);
    if (!projection) return std::nullopt;
    std::vector<PlanePoint> projected;
    for (const SkyPosition& star : stars) {
        const std::optional<CanvasPoint> point = projection->project(star);
        if (!point) return std::nullopt;
        projected.push_back(as_plane_point(*point));
    }
    std::vector<PlanePoint> canvas;
    for (const CanvasPoint& marker : markers) canvas.push_back(as_plane_point(marker));

    SolvedSimilarity solved{*projection, mean(projected), mean(canvas), centred(projected), centred(canvas), 0};
    if (!(sum_of_squares(solved.source) > 0) || !(sum_of_squares(solved.target) > 0)) return std::nullopt;
    solved.similarity = least_squares_factor(solved.source, solved.target);
    return solved;
}

}  // namespace

std::optional<CandidateFit> fit_candidate(std::span<const SkyPosition> stars, std::span<const CanvasPoint> markers)
{
    const std::optional<SolvedSimilarity> solved = solve_similarity(stars, markers);
    if (!solved) return std::nullopt;
    return fit_of(solved->source, solved->target, solved->similarity);
}

std::optional<SkyToCanvas> fitted_sky_to_canvas(std::span<const SkyPosition> stars,
                                                std::span<const CanvasPoint> markers, bool mirrored)
{
    std::vector<CanvasPoint> reflected;
    if (mirrored) {
        for (const CanvasPoint& marker : markers) reflected.push_back({-marker.x, marker.y});
        markers = reflected;
    }
    const std::optional<SolvedSimilarity> solved = solve_similarity(stars, markers);
    if (!solved || !fit_of(solved->source, solved->target, solved->similarity)) return std::nullopt;
    return SkyToCanvas(solved->projection, solved->similarity, solved->plane_centre, solved->canvas_centre, mirrored);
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
