/*
 * Hands a number back unchanged when it is in range and otherwise throws an Error that names it,
 * so a check can stand inside the expression that uses the value.
 */
#include "settings.h"

#include "common/error.h"
#include "common/number_text.h"

#include <QString>

#include <cmath>

namespace orvane {
namespace {

// How a refused value is named: as typed, quoted, when the text is known.
std::string refused(double value, std::string_view as_typed)
{
    return as_typed.empty() ? format_double(value) : "'" + std::string(as_typed) + "'";
}

}  // namespace

double checked_tolerance(double tolerance, const std::string& what, std::string_view as_typed)
{
    // NaN compares false with everything, so the second test alone would let it pass; isfinite
    // stops it along with the infinities.
    if (!std::isfinite(tolerance) || tolerance <= 0) {
        throw Error(what + " must be a finite number above 0, not " + refused(tolerance, as_typed));
    }
    return tolerance;
}

double checked_radius(double percent, const std::string& what, std::string_view as_typed)
{
    // The upper limit itself is accepted, while 0 is not.
    if (!(std::isfinite(percent) && percent > 0 && percent <= kMaxMatchRadiusPercent)) {
        throw Error(what + " must be a number above 0 and at most " +
                    QString::number(kMaxMatchRadiusPercent).toStdString() + ", not " + refused(percent, as_typed));
    }
    return percent;
}

}  // namespace orvane
