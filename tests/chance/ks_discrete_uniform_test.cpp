#include "chance/ks_discrete_uniform.h"

#include "common/error.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvane {
namespace {

struct KsCase {
    const char* name;
    std::vector<double> p_values;
    std::size_t m;
    double statistic;
};

TEST(KsDiscreteUniform, MatchesHandComputedStatistics)
{
    // {0.25, 0.25, 1} against the uniform on {1/4, 2/4, 3/4, 1}: at 1/4 the
    // sample's distribution is 2/3 and the law's 1/4, a gap of 5/12; at
    // 2/4 and 3/4 the gaps are 1/6 and 1/12; at 0 and 1 none.
    // {0.5, 1} on the same law: gaps 1/4, 1/4, 1/4 at 1/4, 2/4, 3/4... at
    // 2/4 the sample's is 1/2, the law's 1/2: the largest is 1/4.
    const std::vector<KsCase> cases = {
        {"two on the first point", {0.25, 0.25, 1.0}, 4, 5.0 / 12.0},
        {"half and one", {0.5, 1.0}, 4, 0.25},
        {"one of each", {0.25, 0.5, 0.75, 1.0}, 4, 0.0},
        {"all at the top", {1.0, 1.0}, 100, 0.99},
    };
    for (const KsCase& c : cases) {
        EXPECT_NEAR(ks_statistic_discrete_uniform(c.p_values, c.m), c.statistic, 1e-15) << c.name;
    }
}

TEST(KsDiscreteUniform, TakesPValuesOfChanceTestsAsComputed)
{
    // p = (1 + k) / (1 + 99) for k = 0..99, as the summary computes them:
    // each on its own grid point, exactly uniform.
    std::vector<double> p_values;
    for (int k = 0; k < 100; ++k) p_values.push_back(static_cast<double>(1 + k) / 100.0);
    EXPECT_NEAR(ks_statistic_discrete_uniform(p_values, 100), 0.0, 1e-15);
}

TEST(KsDiscreteUniform, RefusesValuesOffTheGrid)
{
    EXPECT_THROW(ks_statistic_discrete_uniform({0.3}, 4), Error);
    EXPECT_THROW(ks_statistic_discrete_uniform({0.0}, 4), Error);
    EXPECT_THROW(ks_statistic_discrete_uniform({1.25}, 4), Error);
    EXPECT_THROW(ks_statistic_discrete_uniform({}, 4), Error);
}

TEST(KsDiscreteUniform, CriticalValueAtOnePercent)
{
    // 1.62762 / (10 + 0.12 + 0.011) for 100 values; 1.62762 / (1 + 0.12 +
    // 0.11) for one.
    EXPECT_NEAR(ks_critical_value_1_percent(100), 0.160658, 1e-6);
    EXPECT_NEAR(ks_critical_value_1_percent(1), 1.323272, 1e-6);
}

}  // namespace
}  // namespace orvane
