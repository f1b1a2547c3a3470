#pragma once

#include "catalogue.h"

namespace orvane {

// What the user chooses for a series of star maps (the Star Map page's
// inputs, orvane-cli atlas's options).
struct SeriesSettings {
    int latitude = 0;      // observer's northern latitude, degrees, 0..90
    int ybp_min = 0;       // first epoch, years before present, 0 or more
    int ybp_max = 0;       // last epoch allowed, years before present
    int step_size = 0;     // years between epochs, 0 or more; 0 means a single map
    double mag_limit = 0;  // faintest magnitude admitted
    int neighbours = 0;    // nearest neighbours per star, 0 or more
};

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

    // The parameters of a series with these settings. Throws Error for a
    // latitude outside 0..90, a negative epoch, step or number of
    // neighbours, or a magnitude limit that is not a finite number.
    static AtlasParameters of(const SeriesSettings& settings);

    friend bool operator==(const AtlasParameters&, const AtlasParameters&) = default;
};

// Whether two maps belong to one series: the same latitude, magnitude limit
// and number of neighbours (their epochs and ranges may differ).
bool same_series(const AtlasParameters& a, const AtlasParameters& b);

}  // namespace orvane
