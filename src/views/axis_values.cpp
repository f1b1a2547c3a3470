#include "views/axis_values.h"

#include <cmath>

namespace orvane {

std::vector<double> multiples_between(double low, double high, double step, double slack)
{
    if (!std::isfinite(low) || !std::isfinite(high) || !std::isnormal(step) || step < 0) return {};
    if ((high - low) / step > kMostAxisValues) return {};
    std::vector<double> values;
    double value = std::ceil(low / step) * step;
    for (int k = 0; k <= kMostAxisValues && value <= high + slack * step; ++k) {
        values.push_back(value);
        if (value + step == value) break;  // a step lost in the value's digits: no next value
        value += step;
    }
    return values;
}

}  // namespace orvane
