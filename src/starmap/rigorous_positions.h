#pragma once

#include "catalogue.h"
#include "sky_geometry.h"

namespace orvane {

// Julian epoch of the Hipparcos catalogue positions (TT): epoch J1991.25,
// JD 2448349.0625.
inline constexpr double kCatalogueJulianEpoch = 1991.25;
inline constexpr double kCatalogueJulianDate = 2448349.0625;

// The rigorous model's position of a catalogue star at the epoch `ybp`
// years before present, that is at the Julian epoch 1991.25 - ybp.
//
// The star is moved along its space motion with ERFA's eraPmsafe (from the
// catalogue position, proper motions, parallax and radial velocity), then
// rotated from the catalogue frame (ICRS) to the mean equator and equinox
// of the epoch with eraLtpb (Vondrak, Capitaine and Wallace 2011: valid
// over +/-200,000 years). Units at the boundary: the catalogue's pm_ra is
// mu_alpha * cos(delta) in degrees per year (mas/yr times DEG_PER_MAS);
// eraPmsafe takes d(alpha)/dt in radians per year, so it is divided by
// cos(delta) and converted with the exact mas-to-radian factor.
//
// A parallax that is missing, zero, negative or too small for the star's
// proper motion is replaced by eraPmsafe as ERFA documents (a distance far
// enough for the space motion to stay below about 1% of c); the outcome
// then says so. Thread-safe: the object only holds the epoch's matrix.
class RigorousPositions {
public:
    explicit RigorousPositions(int ybp);

    struct Outcome {
        SkyPosition position;              // degrees, ra in [0, 360)
        bool parallax_overridden = false;  // eraPmsafe replaced an unusable parallax
        bool finite = true;                // false: position is not to be used
    };

    // The position at the epoch in the mean equator and equinox of the epoch.
    Outcome at_epoch(const CatalogueEntry& entry, double radial_velocity) const;
    // The position at the epoch in the catalogue's frame, before precession.
    Outcome moved(const CatalogueEntry& entry, double radial_velocity) const;

    int ybp() const { return ybp_; }

private:
    int ybp_;
    double precession_[3][3];
};

}  // namespace orvane
