#pragma once

#include <string>

namespace orvane {

// The shortest decimal text that reads back as the same double (of equally
// short texts, the one nearest to the exact value), laid out by the decimal
// exponent e of the first significant digit:
//   -4 <= e < 16: positional, always with a point ("2.0", "0.0001", "1e+16" not);
//   otherwise:    "d.ddde+XX" / "de-05", exponent with at least two digits.
// Zero is "0.0", negative zero "-0.0"; infinities "inf"/"-inf"; NaN "nan".
std::string format_double(double value);

}  // namespace orvane
