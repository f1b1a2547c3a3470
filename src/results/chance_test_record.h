#pragma once

#include "chance/chance_test_summary.h"
#include "chance/clopper_pearson.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

// The seeds a chance test takes: whole numbers up to 2^53, which every JSON
// reader (JavaScript's included) keeps exactly, so that a result file
// names the seed that reproduces it.
inline constexpr std::uint64_t kMaxChanceSeed = std::uint64_t{1} << 53;

// A chance test as the result files record it ("chance_test"): the null
// model and the seed that drew its random patterns, the summary of their
// bests beside the real pattern's, and every trial's best in trial order.
// A statistic of +infinity is a pattern without any verified candidate.
struct ChanceTestRecord {
    std::size_t trials = 0;
    std::uint64_t seed = 0;
    std::string null_model;
    double observed_log10_expected = 0;
    std::size_t at_least_as_good = 0;
    double p_value = 1;
    ProportionInterval p_interval_95;
    std::size_t without_candidate = 0;
    std::vector<double> trial_bests;

    friend bool operator==(const ChanceTestRecord&, const ChanceTestRecord&) = default;
};

// The record of a chance test under the current null model (null_model.h):
// the summary of `trial_bests` against `observed_log10_expected`
// (summarise_chance_test, which throws Error on a NaN statistic).
ChanceTestRecord chance_test_record(double observed_log10_expected, std::uint64_t seed,
                                    std::vector<double> trial_bests);

// The summary a record holds, for the words of the page (chance_test_words).
ChanceTestSummary summary_of(const ChanceTestRecord& record);

}  // namespace orvane
