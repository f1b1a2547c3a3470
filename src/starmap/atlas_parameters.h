#pragma once

#include "catalogue.h"
#include "position_model.h"

namespace orvane {

// What the user chooses for a series of star maps (the Star Map page's
// inputs, orvane-cli atlas's options).
struct SeriesSettings {
    int latitude = 0;      // observer's latitude, degrees, -90..90 (negative: south)
    int ybp_min = 0;       // first epoch, years before present, 0 or more
    int ybp_max = 0;       // last epoch allowed, years before present
    int step_size = 0;     // years between epochs, 0 or more; 0 means a single map
    double mag_limit = 0;  // faintest magnitude admitted
    int neighbours = 0;    // nearest neighbours per star, 0 or more
    PositionModel model = PositionModel::Classic;
};

// The parameters shared by a series of maps and carried by each map of it,
// in their stored order (the model is stored apart, in version 2 map files).
struct AtlasParameters {
    int latitude = 0;      // observer's latitude, degrees, -90..90 (negative: south)
    int step_size = 0;     // years between epochs; 0 means a single map
    int ybp_min = 0;       // first epoch, years before present
    int ybp_max = 0;       // last epoch allowed
    double mag_limit = 0;  // faintest magnitude admitted
    int neighbours = 0;    // nearest neighbours per star
    // North (latitude >= 0): -(90 - latitude), the lowest declination at
    // the epoch that rises, exclusive. South: 90 - |latitude|, the highest
    // declination that rises, exclusive.
    int dec_limit = 0;
    double DEG_PER_MAS = orvane::DEG_PER_MAS;  // degrees per milliarcsecond
    PositionModel model = PositionModel::Classic;

    // The parameters of a series with these settings. Throws Error for a
    // latitude outside -90..90, a negative epoch or one beyond the model's
    // range (last_ybp_of), a negative step or number of neighbours, or a
    // magnitude limit that is not a finite number.
    static AtlasParameters of(const SeriesSettings& settings);

    bool southern() const { return latitude < 0; }
    // Whether a star at this declination at the epoch (degrees) rises at
    // the latitude: above dec_limit in the north, below it in the south.
    bool rises(double declination) const { return southern() ? declination < dec_limit : declination > dec_limit; }

    friend bool operator==(const AtlasParameters&, const AtlasParameters&) = default;
};

// Whether two maps belong to one series: the same latitude (with its
// hemisphere), magnitude limit, number of neighbours and position model
// (their epochs and ranges may differ).
bool same_series(const AtlasParameters& a, const AtlasParameters& b);

}  // namespace orvane
