// The tick values every axis and grid of the views is drawn at.
#include "views/axis_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace orvane {
namespace {

const double kInfinity = std::numeric_limits<double>::infinity();

struct ValuesCase {
    std::string what;
    double low;
    double high;
    double step;
    double slack;
    std::vector<double> values;
};

const ValuesCase kCases[] = {
    {"round steps within the range", -25, 47, 10, 0, {-20, -10, 0, 10, 20, 30, 40}},
    {"the end itself", 0, 30, 15, 0, {0, 15, 30}},
    {"an end a hair short, kept by the slack", 0, 0.06 - 1e-18, 0.01, 1e-9, {0, 0.01, 0.02, 0.03, 0.04, 0.05, 0.06}},
    {"a range holding no multiple", 0.2, 0.8, 1, 0, {}},
    {"a range the wrong way round", 10, -10, 5, 0, {}},
    {"a step of zero", 0, 1, 0, 0, {}},
    {"a negative step", 0, 1, -0.5, 0, {}},
    {"a subnormal step", 0, 1e-320, 5e-324, 0, {}},
    {"an infinite step", 0, 1, kInfinity, 0, {}},
    {"an infinite end", 0, kInfinity, 1, 0, {}},
    {"a bound not a number", std::nan(""), 1, 0.1, 0, {}},
    {"more steps than any axis draws", 0, 1e307, 1, 0, {}},
    {"a step lost in the bounds' digits", 1e300, 1e300, 1, 0, {1e300}},
};

TEST(MultiplesBetween, CountsItsStepsWhateverTheNumbers)
{
    for (const ValuesCase& c : kCases) {
        const std::vector<double> values = multiples_between(c.low, c.high, c.step, c.slack);
        ASSERT_EQ(values.size(), c.values.size()) << c.what;
        for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], c.values[i], 1e-12) << c.what;
    }
}

TEST(MultiplesBetween, NeverMoreThanTheMostAnAxisDraws)
{
    EXPECT_EQ(multiples_between(0, kMostAxisValues, 1).size(), std::size_t(kMostAxisValues) + 1);
    EXPECT_TRUE(multiples_between(0, kMostAxisValues + 1, 1).empty());
}

}  // namespace
}  // namespace orvane
