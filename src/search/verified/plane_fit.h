#pragma once

#include "search/geometry/group_projection.h"
#include "starmap/sky_geometry.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <optional>

// The verified matcher's plane arithmetic: points of its tangent planes and
// the least-squares similarity of matched pairs, built up one pair at a
// time. Inline, for the branch and bound's inner loops.
namespace orvane::verified {

// Points of a plane as complex numbers in the canvas's axes (x to the
// right, y downwards); on the sky's tangent plane x is west and y south, so
// that the sky seen from the ground lies on the canvas without a mirror.
using PlanePoint = std::complex<double>;

// A star's gnomonic image on a tangent plane, as a PlanePoint; nothing when
// it is 90 degrees or more from the plane's centre.
inline std::optional<PlanePoint> image_on(const GroupProjection& plane, const UnitVector& star)
{
    const std::optional<CanvasPoint> point = plane.project_direction(star);
    if (!point) return std::nullopt;
    return PlanePoint(point->x, point->y);
}

inline UnitVector direction_on(const GroupProjection& plane, PlanePoint point)
{
    return plane.direction_of({point.real(), point.imag()});
}

// The widening of an angle (radians) or a plane length that a few roundings
// produced, so that it surely holds the exact value: each rounding errs by
// at most 2^-53 of the value (about 1.1e-16), a few dozen of them by far
// less than the relative allowance; the absolute one covers values near 0.
inline constexpr double kRelativeAllowance = 1e-9;
inline constexpr double kAbsoluteAllowance = 1e-12;

inline double widened(double value)
{
    return value * (1 + kRelativeAllowance) + kAbsoluteAllowance;
}

// The chord of a cap about the direction of a plane point at distance
// `from_centre` from the plane's centre that holds every direction whose
// image lies within `radius` of that point. The inverse of the projection
// shrinks lengths by cos(theta) or more at theta from the centre, so the
// segment to any such image maps to an arc no longer than
// radius * cos(atan(from_centre - radius)).
inline double cap_chord(double radius, double from_centre)
{
    const double nearest = std::max(0.0, from_centre - radius);
    const double angle = std::min(widened(radius / std::sqrt(1 + nearest * nearest)), std::numbers::pi);
    return 2 * std::sin(angle / 2);
}

// Running sums of matched pairs (x on the sky's plane, y on the canvas)
// from which the least-squares similarity x -> y and its residual follow in
// closed form: SSE = Syy - |Sxy|^2 / Sxx over the centred sums.
struct PairSums {
    double count = 0;
    PlanePoint sx = 0;
    PlanePoint sy = 0;
    double sxx = 0;
    double syy = 0;
    PlanePoint sxy = 0;

    PairSums with(PlanePoint x, PlanePoint y) const
    {
        return {count + 1, sx + x, sy + y, sxx + std::norm(x), syy + std::norm(y), sxy + std::conj(x) * y};
    }
};

// How one more pair (x, y) would change a least-squares similarity fit:
// its miss from the fit's prediction and its leverage h. The sum of squares
// then grows by exactly |miss|^2 / (1 + h), and the fit at the new pair can
// move by at most sqrt(B * h) where B bounds the squares the fit may still
// add over the pairs already there.
struct Extension {
    double miss_squared;
    double leverage;

    double growth() const { return miss_squared / (1 + leverage); }
};

// The least-squares similarity x -> y of at least two pairs with distinct x.
class PartialFit {
public:
    explicit PartialFit(const PairSums& sums)
        : count_(sums.count),
          mean_x_(sums.sx / sums.count),
          mean_y_(sums.sy / sums.count),
          spread_x_(sums.sxx - std::norm(sums.sx) / sums.count)
    {
        // SSE = Syy - |Sxy|^2 / Sxx over the centred sums.
        const PlanePoint xy = sums.sxy - std::conj(sums.sx) * sums.sy / sums.count;
        const double yy = sums.syy - std::norm(sums.sy) / sums.count;
        slope_ = xy / spread_x_;
        squared_residual_ = spread_x_ > 0 ? std::max(0.0, yy - std::norm(xy) / spread_x_) : yy;
    }

    double count() const { return count_; }
    double squared_residual() const { return squared_residual_; }

    Extension extension(PlanePoint x, PlanePoint y) const
    {
        const PlanePoint offset = x - mean_x_;
        return {std::norm(slope_ * offset + mean_y_ - y), 1 / count_ + std::norm(offset) / spread_x_};
    }

    double miss_squared(PlanePoint x, PlanePoint y) const { return std::norm(slope_ * (x - mean_x_) + mean_y_ - y); }

private:
    double count_;
    PlanePoint mean_x_;
    PlanePoint mean_y_;
    double spread_x_;
    PlanePoint slope_ = 0;
    double squared_residual_ = 0;
};

}  // namespace orvane::verified
