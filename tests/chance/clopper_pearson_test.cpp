#include "chance/clopper_pearson.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvane {
namespace {

// Reference values from Python's mpmath at 40 digits, independent of the
// code here: I_x from mpmath.betainc(a, b, 0, x, regularized=True), each
// interval end by 200 bisection steps on it. (SciPy is not installed on
// the machine that derived them.) The ends of (5, 10), (3, 99) and
// (17, 10000) were also checked through the binomial tail,
// I_x(k, n - k + 1) = P(Binomial(n, x) >= k), summed exactly. Published
// checks: k = 0 of 10 gives [0, 0.3085] (1 - 0.025^(1/10)); 5 of 10 gives
// [0.1871, 0.8129].
struct IntervalCase {
    std::uint64_t k;
    std::uint64_t n;
    double lower;
    double upper;
};

TEST(ClopperPearson, MatchesTheReferenceIntervals)
{
    const std::vector<IntervalCase> cases = {
        {0, 10, 0.0, 0.30849710781876082},
        {5, 10, 0.18708602844739853, 0.81291397155260147},
        {10, 10, 0.69150289218123918, 1.0},
        {0, 1000, 0.0, 0.0036820838968656721},
        {1, 1000, 2.5317487491294043e-5, 0.0055589242798266729},
        {4, 500, 0.0021839081083421839, 0.020355632593743931},
        {3, 99, 0.0062933472741720978, 0.086011264337379499},
        {50, 99, 0.40269791659005755, 0.60709296139345961},
        {0, 1, 0.0, 0.975},
        {1, 1, 0.025, 1.0},
        {17, 10000, 0.00099061473299610476, 0.0027204739138855597},
    };
    for (const IntervalCase& c : cases) {
        const ProportionInterval interval = clopper_pearson_95(c.k, c.n);
        EXPECT_NEAR(interval.lower, c.lower, 1e-12 * c.upper) << c.k << " of " << c.n;
        EXPECT_NEAR(interval.upper, c.upper, 1e-12) << c.k << " of " << c.n;
    }
}

TEST(ClopperPearson, NoTrialsGiveTheWholeRange)
{
    EXPECT_EQ(clopper_pearson_95(0, 0), (ProportionInterval{0.0, 1.0}));
}

struct BetaCase {
    double a;
    double b;
    double x;
    double value;
};

TEST(RegularizedIncompleteBeta, MatchesTheReferenceOnBothSidesOfItsSwitch)
{
    const std::vector<BetaCase> cases = {
        {2.5, 3.5, 0.4, 0.4869041915261174},        // continued fraction on x
        {1.0, 1000.0, 0.001, 0.63230457522903596},  // 1 - 0.999^1000
        {200.0, 300.0, 0.45, 0.98814634562026288},  // through 1 - I_{1-x}(b, a)
        {0.5, 0.5, 0.9, 0.79516723530086657},      {3.0, 4.0, 0.0, 0.0}, {3.0, 4.0, 1.0, 1.0},
    };
    for (const BetaCase& c : cases) {
        EXPECT_NEAR(regularized_incomplete_beta(c.a, c.b, c.x), c.value, 1e-13) << c.a << ", " << c.b << ", " << c.x;
    }
}

TEST(RegularizedIncompleteBeta, TheInverseFindsTheArgumentBack)
{
    // Up to 0.9: nearer 1, I_x(4, 9) rounds to 1 and no longer tells x.
    for (const double x : {1e-6, 0.01, 0.3, 0.5, 0.77, 0.9}) {
        const double p = regularized_incomplete_beta(4.0, 9.0, x);
        EXPECT_NEAR(inverse_regularized_incomplete_beta(4.0, 9.0, p), x, 1e-10 * x) << x;
    }
}

}  // namespace
}  // namespace orvane
