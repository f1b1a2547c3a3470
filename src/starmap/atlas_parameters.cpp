#include "atlas_parameters.h"

#include "common/error.h"

#include <cmath>
#include <string>

namespace orvane {
namespace {

void check_range(int value, int min, int max, const char* what)
{
    if (value < min || value > max) {
        throw Error(std::string(what) + " must be from " + std::to_string(min) + " to " + std::to_string(max) +
                    ", not " + std::to_string(value));
    }
}

constexpr int kMaxInt = 2'147'483'647;

}  // namespace

AtlasParameters AtlasParameters::of(const SeriesSettings& settings)
{
    check_range(settings.latitude, -90, 90, "the latitude");
    check_range(settings.ybp_min, 0, kMaxInt, "the first epoch");
    check_range(settings.ybp_max, 0, kMaxInt, "the last epoch");
    check_in_model_range(settings.ybp_min, settings.model, "the first epoch");
    check_in_model_range(settings.ybp_max, settings.model, "the last epoch");
    check_range(settings.step_size, 0, kMaxInt, "the step");
    check_range(settings.neighbours, 0, kMaxInt, "the number of neighbours");
    if (!std::isfinite(settings.mag_limit)) throw Error("the magnitude limit must be a finite number");
    const int dec_limit = settings.latitude >= 0 ? -(90 - settings.latitude) : 90 + settings.latitude;
    return {settings.latitude,   settings.step_size, settings.ybp_min,    settings.ybp_max, settings.mag_limit,
            settings.neighbours, dec_limit,          orvane::DEG_PER_MAS, settings.model};
}

bool same_series(const AtlasParameters& a, const AtlasParameters& b)
{
    return a.latitude == b.latitude && a.mag_limit == b.mag_limit && a.neighbours == b.neighbours && a.model == b.model;
}

}  // namespace orvane
