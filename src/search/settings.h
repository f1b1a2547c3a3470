#pragma once

#include <string>
#include <string_view>

namespace orvane {

// The two tolerances of a search and their defaults: the values the
// Astrolabe page's fields start with and `orvane-cli search` takes when
// none is given.
inline constexpr double kDefaultDistanceTolerance = 3.9;  // in units of normalised distance
inline constexpr double kDefaultAngleTolerance = 0.4;     // degrees

// The verified matcher's match radius r as a percentage of the pattern's
// RMS radius about its centroid: the default, and the largest the tool
// accepts.
inline constexpr double kDefaultMatchRadiusPercent = 5;
inline constexpr double kMaxMatchRadiusPercent = 50;

// `tolerance` when it is a finite number above 0; otherwise throws Error
// ("<what> must be a finite number above 0, not -1.0"; with `as_typed`,
// the text the value was read from, quoted: "not '-1'"). A tolerance of 0
// or below lets no star through and an infinite or NaN one lets every star
// through or none: either way a search that ends as if it had found
// something meaningful.
double checked_tolerance(double tolerance, const std::string& what, std::string_view as_typed = {});

// `percent` when the verified matcher takes it as its match radius (a number
// above 0 and at most kMaxMatchRadiusPercent); otherwise throws Error in the
// tolerances' words, naming the value ("<what> must be a number above 0 and
// at most 50, not 0.0", or "not '0'" with `as_typed`). The Astrolabe page's field and `orvane-cli search
// --radius` give the radius; its default is kDefaultMatchRadiusPercent.
double checked_radius(double percent, const std::string& what, std::string_view as_typed = {});

}  // namespace orvane
