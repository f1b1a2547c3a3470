#pragma once

#include "clopper_pearson.h"

#include <cstddef>
#include <vector>

namespace orvane {

// What a chance test found: the real pattern's statistic beside the best of
// each random pattern. A statistic is the smallest log10 E of a verified
// ranking, +infinity for a pattern without any verified candidate (worse
// than every pattern that has one).
struct ChanceTestSummary {
    std::size_t trials = 0;
    double observed_log10_expected = 0.0;
    // Trials whose best is <= the observed statistic: a tie counts as at
    // least as good, and so does a trial without candidate when the real
    // pattern has none either (+inf <= +inf).
    std::size_t at_least_as_good = 0;
    std::size_t without_candidate = 0;
    // (1 + at_least_as_good) / (1 + trials): the real pattern counted as one
    // more draw of the null, so that p is never 0 (Davison and Hinkley,
    // Bootstrap Methods, 1997, 4.2).
    double p_value = 1.0;
    // clopper_pearson_95(at_least_as_good, trials).
    ProportionInterval p_interval_95;
};

// The summary of a chance test from the observed statistic and every
// trial's best, in trial order. Throws Error on a NaN statistic.
ChanceTestSummary summarise_chance_test(double observed_log10_expected, const std::vector<double>& trial_bests);

}  // namespace orvane
