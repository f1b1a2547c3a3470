#pragma once

#include <cstdint>

namespace orvane {

// The regularised incomplete beta function I_x(a, b) for a, b > 0 and x in
// [0, 1], to about 1e-14: the continued fraction of Numerical Recipes
// (3rd ed., 6.4) evaluated by the modified Lentz method, on x itself where
// it converges fast (x < (a + 1) / (a + b + 2)) and through
// I_x(a, b) = 1 - I_{1-x}(b, a) elsewhere. Call it from one thread at a
// time: std::lgamma writes the global `signgam` on glibc.
double regularized_incomplete_beta(double a, double b, double x);

// The x in [0, 1] with I_x(a, b) = p, by bisection on I_x, which is
// increasing in x: to the last bit of a double (the interval halves until
// its ends are neighbours).
double inverse_regularized_incomplete_beta(double a, double b, double p);

// An interval of a proportion, both ends in [0, 1].
struct ProportionInterval {
    double lower = 0.0;
    double upper = 1.0;

    friend bool operator==(const ProportionInterval&, const ProportionInterval&) = default;
};

// The exact (Clopper-Pearson) two-sided 95 % interval of the proportion of
// k successes in n trials, k <= n: lower = B^-1(0.025; k, n - k + 1), or 0
// for k = 0; upper = B^-1(0.975; k + 1, n - k), or 1 for k = n. With no
// trials (n = 0) it is [0, 1].
ProportionInterval clopper_pearson_95(std::uint64_t k, std::uint64_t n);

}  // namespace orvane
