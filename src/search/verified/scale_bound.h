#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

// The scale test of the verified matcher's branch and bound: a necessary
// condition for acceptance that holds on any plane. An accepted fit of scale
// s (canvas pixels per plane unit) leaves every residual at most r, so two
// markers q pixels apart have stars whose images lie p apart with
// |s p - q| <= 2r. On any gnomonic plane two stars' images lie at least
// their chord apart (the projection never shrinks lengths), and at most
// their chord times the larger of their stretches (see stretch_at). Each
// pair of assigned stars thus bounds s from above and, with a finite
// stretch, from below; an assignment whose bounds leave no scale is never
// accepted. A far marker's star pins the scale to within about 2r over its
// distance, however far the group's plane lies from the fit's.
namespace orvane::verified {

// The scales an accepted fit may still have.
struct ScaleRange {
    double least = 0;
    double most = std::numeric_limits<double>::infinity();

    bool empty() const { return !(least <= most); }
    ScaleRange within(const ScaleRange& other) const
    {
        return {std::max(least, other.least), std::min(most, other.most)};
    }
};

// How much the plane of a fit whose centre lies within `offset` (radians)
// of a plane's centre can stretch the chord between two stars, when the
// image of the more stretched one on that plane lies `tangent` from its
// centre: the star lies within a = atan(tangent) + offset of the fit's
// centre, where the plane stretches lengths by 1 / cos^2(a) at most, and
// the arc between two such stars (at most 2a) exceeds its chord by
// a / sin(a) at most. Infinite from a right angle on. `allowance` is the
// relative widening for rounding.
inline double stretch_at(double tangent, double offset, double allowance)
{
    const double angle = std::atan(tangent) + offset;
    if (!(angle < std::numbers::pi / 2)) return std::numeric_limits<double>::infinity();
    const double arc_per_chord = angle > 0 ? angle / std::sin(angle) : 1;
    const double cos_angle = std::cos(angle);
    return arc_per_chord / (cos_angle * cos_angle) * (1 + allowance);
}

// The most the plane of an accepted group's fit can stretch the chord
// between two of its stars, wherever they are: the fit's plane touches the
// sky at the group's centre, and every star lies within `group_radius_deg`
// of it.
inline double stretch_within(double group_radius_deg, double allowance)
{
    return stretch_at(std::tan(group_radius_deg * std::numbers::pi / 180), 0, allowance);
}

// `scales` narrowed by two stars a chord `chord` apart on the sphere, of
// stretch at most `stretch`, whose markers lie `spacing_px` apart, when
// their residuals together may reach `slack_px`.
inline ScaleRange narrowed(ScaleRange scales, double spacing_px, double chord, double stretch, double slack_px)
{
    if (chord > 0) scales.most = std::min(scales.most, (spacing_px + slack_px) / chord);
    if (spacing_px > slack_px) scales.least = std::max(scales.least, (spacing_px - slack_px) / (chord * stretch));
    return scales;
}

}  // namespace orvane::verified
