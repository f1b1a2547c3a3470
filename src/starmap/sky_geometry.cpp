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

double calculate_angular_distance(const Star& active_entry, const Star& target_entry)
{
    const double ra1 = active_entry.ra * kRadiansPerDegree;
    const double de1 = active_entry.de * kRadiansPerDegree;
    const double ra2 = target_entry.ra * kRadiansPerDegree;
    const double de2 = target_entry.de * kRadiansPerDegree;
    const double cosine = std::sin(de1) * std::sin(de2) + std::cos(de1) * std::cos(de2) * std::cos(ra1 - ra2);
    return std::acos(std::clamp(cosine, -1.0, 1.0)) * kDegreesPerRadian;
}

double neighbour_angle(const Star& star, const Star& target)
{
    const double phi_s = star.cal_de * kRadiansPerDegree;
    const double lambda_s = star.cal_ra * kRadiansPerDegree;
    const double phi_t = target.cal_de * kRadiansPerDegree;
    const double lambda_t = target.cal_ra * kRadiansPerDegree;
    const double x = std::cos(phi_t) * std::sin(lambda_t - lambda_s);
    const double y = std::cos(phi_s) * std::sin(phi_t) - std::sin(phi_s) * std::cos(phi_t) * std::cos(lambda_t - lambda_s);
    const double theta = std::atan2(x, y) * kDegreesPerRadian;
    return -theta;
}

}  // namespace orvane
