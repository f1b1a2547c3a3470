#include "chance_test_record.h"

#include "chance/null_model.h"

namespace orvane {

ChanceTestRecord chance_test_record(double observed_log10_expected, std::uint64_t seed, std::vector<double> trial_bests)
{
    const ChanceTestSummary summary = summarise_chance_test(observed_log10_expected, trial_bests);
    return {summary.trials,           seed,
            std::string(null_model),  summary.observed_log10_expected,
            summary.at_least_as_good, summary.p_value,
            summary.p_interval_95,    summary.without_candidate,
            std::move(trial_bests)};
}

ChanceTestSummary summary_of(const ChanceTestRecord& record)
{
    return {record.trials,           record.observed_log10_expected,
            record.at_least_as_good, record.without_candidate,
            record.p_value,          record.p_interval_95};
}

}  // namespace orvane
