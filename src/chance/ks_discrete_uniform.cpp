#include "ks_discrete_uniform.h"

#include "common/error.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace orvane {

namespace {

// How many p-values fall on each grid point j/m, j = 0..m.
std::vector<std::size_t> grid_counts(const std::vector<double>& p_values, std::size_t m)
{
    std::vector<std::size_t> counts(m + 1, 0);
    const auto grid = static_cast<double>(m);
    for (const double p : p_values) {
        const double place = std::round(p * grid);
        if (!(std::fabs(p * grid - place) <= 1e-9 * grid) || place < 1.0 || place > grid) {
            throw Error("KS test: the p-value " + std::to_string(p) + " is not one of 1/" + std::to_string(m) +
                        ", ..., 1");
        }
        ++counts[static_cast<std::size_t>(place)];
    }
    return counts;
}

}  // namespace

double ks_statistic_discrete_uniform(const std::vector<double>& p_values, std::size_t m)
{
    if (p_values.empty() || m == 0) throw Error("KS test: no p-values");
    const std::vector<std::size_t> counts = grid_counts(p_values, m);
    const auto n = static_cast<double>(p_values.size());
    std::size_t at_or_below = 0;
    double statistic = 0.0;
    for (std::size_t j = 0; j <= m; ++j) {
        at_or_below += counts[j];
        const double gap = static_cast<double>(at_or_below) / n - static_cast<double>(j) / static_cast<double>(m);
        statistic = std::max(statistic, std::fabs(gap));
    }
    return statistic;
}

double ks_critical_value_1_percent(std::size_t n)
{
    const double c = std::sqrt(-std::log(0.005) / 2.0);
    const double root = std::sqrt(static_cast<double>(n));
    return c / (root + 0.12 + 0.11 / root);
}

}  // namespace orvane
