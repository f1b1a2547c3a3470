#include "rigorous_positions.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>

namespace orvane {
namespace {

constexpr double kDaysPerJulianYear = ERFA_DJY;

double radians(double degrees)
{
    return degrees * ERFA_DD2R;
}

double degrees(double radians)
{
    return radians * ERFA_DR2D;
}

// Catalogue milliarcseconds per year from the stored degrees per year.
double mas_per_year(double degrees_per_year)
{
    return degrees_per_year / DEG_PER_MAS;
}

struct MovedVector {
    double direction[3];
    bool parallax_overridden;
    bool finite;
};

MovedVector move_along_space_motion(const CatalogueEntry& entry, double radial_velocity, int ybp)
{
    const double ra = radians(entry.ra);
    const double de = radians(entry.de);
    // mu_alpha * cos(delta) -> d(alpha)/dt, radians per year.
    const double pm_ra = mas_per_year(entry.pm_ra) * ERFA_DMAS2R / std::cos(de);
    const double pm_de = mas_per_year(entry.pm_de) * ERFA_DMAS2R;
    // 0 stands for a missing parallax: eraPmsafe then puts the star at its
    // default distance.
    const double parallax = std::isfinite(entry.parallax) && entry.parallax > 0 ? entry.parallax / 1000.0 : 0.0;
    double ra2 = 0, de2 = 0, pm_ra2 = 0, pm_de2 = 0, parallax2 = 0, velocity2 = 0;
    const int status =
        eraPmsafe(ra, de, pm_ra, pm_de, parallax, radial_velocity, kCatalogueJulianDate, 0.0, kCatalogueJulianDate,
                  -kDaysPerJulianYear * ybp, &ra2, &de2, &pm_ra2, &pm_de2, &parallax2, &velocity2);
    MovedVector moved{};
    moved.parallax_overridden = parallax == 0.0 || (status > 0 && status % 2 == 1);
    moved.finite = status >= 0 && std::isfinite(ra2) && std::isfinite(de2);
    if (moved.finite) eraS2c(ra2, de2, moved.direction);
    return moved;
}

RigorousPositions::Outcome outcome_of(const MovedVector& moved, double direction[3])
{
    RigorousPositions::Outcome outcome;
    outcome.parallax_overridden = moved.parallax_overridden;
    outcome.finite = moved.finite;
    if (!moved.finite) return outcome;
    double ra = 0, de = 0;
    eraC2s(direction, &ra, &de);
    outcome.position = {degrees(eraAnp(ra)), degrees(de)};
    outcome.finite = std::isfinite(outcome.position.ra) && std::isfinite(outcome.position.de);
    return outcome;
}

}  // namespace

RigorousPositions::RigorousPositions(int ybp) : ybp_(ybp)
{
    eraLtpb(kCatalogueJulianEpoch - ybp, precession_);
}

RigorousPositions::Outcome RigorousPositions::moved(const CatalogueEntry& entry, double radial_velocity) const
{
    MovedVector moved = move_along_space_motion(entry, radial_velocity, ybp_);
    return outcome_of(moved, moved.direction);
}

RigorousPositions::Outcome RigorousPositions::at_epoch(const CatalogueEntry& entry, double radial_velocity) const
{
    MovedVector moved = move_along_space_motion(entry, radial_velocity, ybp_);
    double of_date[3] = {0, 0, 0};
    // eraRxp only reads the matrix; its C interface is not const-qualified.
    if (moved.finite) eraRxp(const_cast<double(*)[3]>(precession_), moved.direction, of_date);
    return outcome_of(moved, of_date);
}

}  // namespace orvane
