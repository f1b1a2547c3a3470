#include "chance/chance_test_summary.h"

#include "common/error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace orvane {
namespace {

constexpr double none = std::numeric_limits<double>::infinity();

struct SummaryCase {
    const char* name;
    double observed;
    std::vector<double> bests;
    std::size_t at_least_as_good;
    std::size_t without_candidate;
};

TEST(ChanceTestSummary, CountsTiesAndTrialsWithoutCandidateAsTheRulesSay)
{
    const std::vector<SummaryCase> cases = {
        {"a better fit than every trial", -9.0, {-3.0, -1.5, none, 0.5}, 0, 1},
        {"a tie counts as at least as good", -3.0, {-3.0, -1.5, -4.0, none}, 2, 1},
        {"no candidate beats no trial with one", none, {-3.0, -1.5}, 2, 0},
        {"no candidate ties trials without one", none, {none, -1.0, none}, 3, 2},
        {"no trials at all", -2.0, {}, 0, 0},
    };
    for (const SummaryCase& c : cases) {
        const ChanceTestSummary summary = summarise_chance_test(c.observed, c.bests);
        EXPECT_EQ(summary.trials, c.bests.size()) << c.name;
        EXPECT_EQ(summary.observed_log10_expected, c.observed) << c.name;
        EXPECT_EQ(summary.at_least_as_good, c.at_least_as_good) << c.name;
        EXPECT_EQ(summary.without_candidate, c.without_candidate) << c.name;
        EXPECT_EQ(summary.p_value,
                  static_cast<double>(1 + c.at_least_as_good) / static_cast<double>(1 + c.bests.size()))
            << c.name;
        EXPECT_EQ(summary.p_interval_95, clopper_pearson_95(c.at_least_as_good, c.bests.size())) << c.name;
    }
}

TEST(ChanceTestSummary, AThousandTrialsNoneAsGood)
{
    const ChanceTestSummary summary = summarise_chance_test(-14.0, std::vector<double>(1000, -2.0));
    EXPECT_EQ(summary.p_value, 1.0 / 1001.0);
    EXPECT_EQ(summary.p_interval_95.lower, 0.0);
    EXPECT_NEAR(summary.p_interval_95.upper, 0.003682, 5e-7);
}

TEST(ChanceTestSummary, RefusesNotANumber)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(summarise_chance_test(nan, {1.0}), Error);
    EXPECT_THROW(summarise_chance_test(1.0, {0.0, nan}), Error);
}

}  // namespace
}  // namespace orvane
