#include "tolerances.h"

#include "common/error.h"
#include "common/number_text.h"
#include "verified_matcher.h"

#include <cmath>

namespace orvane {

double checked_tolerance(double tolerance, const std::string& what)
{
    if (!std::isfinite(tolerance) || tolerance <= 0) {
        throw Error(what + " must be a finite number above 0, not " + format_double(tolerance));
    }
    return tolerance;
}

double checked_radius(double percent, const std::string& what)
{
    try {
        return checked_match_radius(percent, what);
    } catch (const Error& error) {
        throw Error(std::string(error.what()) + ", not " + format_double(percent));
    }
}

}  // namespace orvane
