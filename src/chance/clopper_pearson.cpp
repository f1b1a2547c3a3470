#include "clopper_pearson.h"

#include <cmath>
#include <limits>

namespace orvane {

namespace {

// Numerical Recipes' betacf: the continued fraction of I_x(a, b) without
// its front factor, by the modified Lentz method.
double beta_continued_fraction(double a, double b, double x)
{
    constexpr int max_terms = 100'000;
    constexpr double epsilon = 1e-15;
    constexpr double tiny = std::numeric_limits<double>::min() / epsilon;
    const double qab = a + b;
    const double qap = a + 1.0;
    const double qam = a - 1.0;
    double c = 1.0;
    double d = 1.0 - qab * x / qap;
    if (std::fabs(d) < tiny) d = tiny;
    d = 1.0 / d;
    double h = d;
    for (int m = 1; m <= max_terms; ++m) {
        const double m2 = 2.0 * m;
        const double even = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1.0 + even * d;
        if (std::fabs(d) < tiny) d = tiny;
        c = 1.0 + even / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1.0 / d;
        h *= d * c;
        const double odd = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = 1.0 + odd * d;
        if (std::fabs(d) < tiny) d = tiny;
        c = 1.0 + odd / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1.0 / d;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1.0) <= epsilon) break;
    }
    return h;
}

// x^a (1 - x)^b / B(a, b) from logarithms, so that large counts cannot
// overflow or underflow before the product.
double beta_front_factor(double a, double b, double x)
{
    const double log_beta = std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b);
    return std::exp(a * std::log(x) + b * std::log1p(-x) - log_beta);
}

}  // namespace

double regularized_incomplete_beta(double a, double b, double x)
{
    if (x <= 0.0) return 0.0;
    if (x >= 1.0) return 1.0;
    if (x < (a + 1.0) / (a + b + 2.0)) return beta_front_factor(a, b, x) * beta_continued_fraction(a, b, x) / a;
    return 1.0 - beta_front_factor(b, a, 1.0 - x) * beta_continued_fraction(b, a, 1.0 - x) / b;
}

double inverse_regularized_incomplete_beta(double a, double b, double p)
{
    double low = 0.0;
    double high = 1.0;
    for (;;) {
        const double middle = low + (high - low) / 2.0;
        if (middle <= low || middle >= high) break;
        if (regularized_incomplete_beta(a, b, middle) < p) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return low + (high - low) / 2.0;
}

ProportionInterval clopper_pearson_95(std::uint64_t k, std::uint64_t n)
{
    const auto successes = static_cast<double>(k);
    const auto failures = static_cast<double>(n - k);
    ProportionInterval interval;
    if (k > 0) interval.lower = inverse_regularized_incomplete_beta(successes, failures + 1.0, 0.025);
    if (k < n) interval.upper = inverse_regularized_incomplete_beta(successes + 1.0, failures, 0.975);
    return interval;
}

}  // namespace orvane
