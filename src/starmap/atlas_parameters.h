#pragma once

#include "catalogue.h"

namespace orvane {

// The parameters shared by a series of maps and carried by each map of it,
// in their stored order.
struct AtlasParameters {
    int latitude = 0;                          // observer's northern latitude, degrees, 0..90
    int step_size = 0;                         // years between epochs; 0 means a single map
    int ybp_min = 0;                           // first epoch, years before present
    int ybp_max = 0;                           // last epoch allowed
    double mag_limit = 0;                      // faintest magnitude admitted
    int neighbours = 0;                        // nearest neighbours per star
    int dec_limit = 0;                         // -(90 - latitude): lowest declination admitted, exclusive
    double DEG_PER_MAS = orvane::DEG_PER_MAS;  // degrees per milliarcsecond

    // Note the argument order: ybp_min before step_size.
    static AtlasParameters make(int latitude, int ybp_min, int step_size, int ybp_max, double mag_limit, int neighbours)
    {
        return {latitude, step_size, ybp_min, ybp_max, mag_limit, neighbours, -(90 - latitude), orvane::DEG_PER_MAS};
    }

    friend bool operator==(const AtlasParameters&, const AtlasParameters&) = default;
};

}  // namespace orvane
