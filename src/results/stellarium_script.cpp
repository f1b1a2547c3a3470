#include "stellarium_script.h"

#include "common/error.h"

#include <algorithm>
#include <cstdlib>

namespace orvane {

namespace {

constexpr int kPresentYear = 2000;  // J2000.0

const SidecarStar& first_matched_star(const SidecarCandidate& candidate)
{
    const auto found =
        std::find_if(candidate.stars.begin(), candidate.stars.end(), [](const SidecarStar& s) { return s.hip; });
    if (found == candidate.stars.end()) {
        throw Error("candidate " + std::to_string(candidate.rank) + ": no marker found a star to select");
    }
    return *found;
}

// A JavaScript string literal of `text`: quotes and backslashes escaped.
std::string quoted(const std::string& text)
{
    std::string literal = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') literal += '\\';
        literal += c;
    }
    return literal + '"';
}

}  // namespace

std::string stellarium_date(int ybp)
{
    const int year = kPresentYear - ybp;
    std::string digits = std::to_string(std::abs(year));
    digits.insert(0, digits.size() < 4 ? 4 - digits.size() : 0, '0');
    return (year < 0 ? "-" : "") + digits + "-01-01T12:00:00";
}

std::string stellarium_script(const SidecarMap& map, const SidecarCandidate& candidate)
{
    const SidecarStar& star = first_matched_star(candidate);
    const std::string ybp = std::to_string(map.ybp);
    const std::string latitude = std::to_string(map.latitude);
    return "// Candidate " + std::to_string(candidate.rank) + " of an Orvane search: " + ybp +
           " years before present at latitude " + latitude +
           ".\n"
           "// The present is J2000.0: the epoch is the year 2000 - " +
           ybp + " = " + std::to_string(kPresentYear - map.ybp) +
           " in astronomical numbering\n"
           "// (year 0 is 1 BC), on 1 January at 12:00 UTC. The longitude is 0: a map has none.\n"
           "// The first matched star: " +
           star.label + " (marker " + star.marker +
           ").\n"
           "core.setTimeRate(0);\n"
           "core.setObserverLocation(0, " +
           latitude + ", 0, 0, " + quoted("Orvane map, latitude " + latitude) +
           ");\n"
           "core.setDate(" +
           quoted(stellarium_date(map.ybp)) +
           ", \"utc\");\n"
           "core.selectObjectByName(" +
           quoted("HIP " + std::to_string(*star.hip)) +
           ", true);\n"
           "StelMovementMgr.setFlagTracking(true);\n";
}

}  // namespace orvane
