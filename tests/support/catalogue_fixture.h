#pragma once

#include <string>
#include <vector>

namespace orvane::testing {

// One catalogue line of 78 "|"-separated fields, blank-padded like the
// published file, with the six fields the tool reads set from the texts.
inline std::string catalogue_line(const std::string& hip, const std::string& mag, const std::string& ra,
                                  const std::string& de, const std::string& pm_ra, const std::string& pm_de)
{
    std::vector<std::string> fields(78, "    ");
    fields[0] = "H";
    fields[1] = "  " + hip;
    fields[5] = " " + mag;
    fields[8] = ra;
    fields[9] = de;
    fields[12] = "  " + pm_ra;
    fields[13] = "  " + pm_de;
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += '|';
        line += fields[i];
    }
    return line;
}

// A still star (no proper motion) at (ra, de) with magnitude 3.
inline std::string still_star(int hip, double ra, double de)
{
    return catalogue_line(std::to_string(hip), "3.00", std::to_string(ra), std::to_string(de), "0.00", "0.00");
}

}  // namespace orvane::testing
