#include "tolerances.h"

#include "common/error.h"
#include "common/number_text.h"

#include <cmath>

namespace orvane {

double checked_tolerance(double tolerance, const std::string& what)
{
    if (!std::isfinite(tolerance) || tolerance <= 0) {
        throw Error(what + " must be a finite number above 0, not " + format_double(tolerance));
    }
    return tolerance;
}

}  // namespace orvane
