#include "sky_geometry.h"

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

double reduce_displacement(double displacement)
{
    return displacement >= 360 ? std::fmod(displacement, 360.0) : displacement;
}

}  // namespace

SkyPosition calculate_new_coordinates(double ra, double de, double pm_ra, double pm_de, int ybp)
{
    const double years = ybp;
    double new_ra = ra + reduce_displacement(pm_ra * years);
    double new_de = de + reduce_displacement(pm_de * years);

    if (new_ra >= 360) new_ra -= 360;
    if (new_ra < 0) new_ra += 360;

    if (new_de > 90) {
        new_de = 180 - new_de;
        new_ra = new_ra >= 180 ? new_ra - 180 : new_ra + 180;
    }
    return {new_ra, new_de};
}

SkyPosition fold_over_south_pole(SkyPosition position)
{
    if (position.de < -90) {
        position.de = -180 - position.de;
        position.ra = position.ra >= 180 ? position.ra - 180 : position.ra + 180;
    }
    return position;
}

PositionTerms position_terms(double ra, double de)
{
    const double de_radians = de * kRadiansPerDegree;
    return {std::sin(de_radians), std::cos(de_radians), ra * kRadiansPerDegree};
}

// arccos(sin d1 sin d2 + cos d1 cos d2 cos(a1 - a2)), clamped into [-1, 1]
// so that coincident stars give 0 instead of NaN.
double angular_distance(const PositionTerms& first, const PositionTerms& second)
{
    const double cosine = first.sin_de * second.sin_de + first.cos_de * second.cos_de * std::cos(first.ra - second.ra);
    return std::acos(std::clamp(cosine, -1.0, 1.0)) * kDegreesPerRadian;
}

// x = cos pt sin(lt - ls), y = cos ps sin pt - sin ps cos pt cos(lt - ls);
// the stored angle is -atan2(x, y) in degrees.
double neighbour_angle(const PositionTerms& star, const PositionTerms& target)
{
    const double x = target.cos_de * std::sin(target.ra - star.ra);
    const double y = star.cos_de * target.sin_de - star.sin_de * target.cos_de * std::cos(target.ra - star.ra);
    const double theta = std::atan2(x, y) * kDegreesPerRadian;
    return -theta;
}

double calculate_angular_distance(const Star& active_entry, const Star& target_entry)
{
    return angular_distance(position_terms(active_entry.ra, active_entry.de),
                            position_terms(target_entry.ra, target_entry.de));
}

double neighbour_angle(const Star& star, const Star& target)
{
    return neighbour_angle(position_terms(star.cal_ra, star.cal_de), position_terms(target.cal_ra, target.cal_de));
}

}  // namespace orvane
