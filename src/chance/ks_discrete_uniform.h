#pragma once

#include <cstddef>
#include <vector>

namespace orvane {

// The Kolmogorov-Smirnov statistic D = sup_x |F_n(x) - F(x)| of p-values
// against the discrete uniform law on {1/m, 2/m, ..., 1}, which the
// p-values (1 + k) / (1 + trials) of chance tests of m - 1 trials each
// follow under the null. Both distribution functions step only at the
// points j/m, so D is the largest |F_n(j/m) - j/m| over j = 0..m. Each
// p-value is placed on its nearest j/m; throws Error for one farther than
// 1e-9 from every j/m (not a p-value of m - 1 trials) or for no p-values.
double ks_statistic_discrete_uniform(const std::vector<double>& p_values, std::size_t m);

// The 1 % critical value of D for n values, for a continuous law: Stephens'
// (1974, "EDF statistics for goodness of fit", Table 1A) finite-sample form
// of the asymptotic c / sqrt(n), c = sqrt(-ln(0.005) / 2) = 1.6276:
// c / (sqrt(n) + 0.12 + 0.11 / sqrt(n)); 0.1607 for n = 100. Against a
// discrete law the test with it is conservative: it rejects at most 1 % of
// the time (Noether 1963).
double ks_critical_value_1_percent(std::size_t n);

}  // namespace orvane
