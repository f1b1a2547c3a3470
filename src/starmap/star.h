#pragma once

#include <cstdint>

namespace orvane {

// One catalogue star of one map. Angles in degrees, proper motions in
// degrees per year (the catalogue's milliarcseconds per year times
// DEG_PER_MAS; pm_ra is mu_alpha * cos(delta), as the catalogue gives it).
// ra/de are the catalogue positions; cal_ra/cal_de the positions at the
// map's epoch.
struct Star {
    std::int32_t hip = 0;
    double mag = 0;
    double ra = 0;
    double de = 0;
    double pm_ra = 0;
    double pm_de = 0;
    double cal_ra = 0;
    double cal_de = 0;

    friend bool operator==(const Star&, const Star&) = default;
};

}  // namespace orvane
