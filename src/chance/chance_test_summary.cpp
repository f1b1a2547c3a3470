#include "chance_test_summary.h"

#include "common/error.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

void require_number(double statistic, const char* what)
{
    if (std::isnan(statistic)) throw Error(std::string("chance test: ") + what + " is not a number");
}

}  // namespace

ChanceTestSummary summarise_chance_test(double observed_log10_expected, const std::vector<double>& trial_bests)
{
    require_number(observed_log10_expected, "the pattern's best log10 E");
    ChanceTestSummary summary;
    summary.trials = trial_bests.size();
    summary.observed_log10_expected = observed_log10_expected;
    for (const double best : trial_bests) {
        require_number(best, "a trial's best log10 E");
        if (best <= observed_log10_expected) ++summary.at_least_as_good;
        if (std::isinf(best) && best > 0.0) ++summary.without_candidate;
    }
    summary.p_value = static_cast<double>(1 + summary.at_least_as_good) / static_cast<double>(1 + summary.trials);
    summary.p_interval_95 = clopper_pearson_95(summary.at_least_as_good, summary.trials);
    return summary;
}

}  // namespace orvane
