#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// Degrees per milliarcsecond as the tool has always used it (not the exact
// 1/3 600 000): every stored proper motion depends on this value.
inline constexpr double DEG_PER_MAS = 2.78e-07;

// The six fields of one usable catalogue line, converted. Proper motions
// are already in degrees per year. The parallax (field 11, milliarcseconds)
// serves the rigorous model only; it plays no part in which lines are
// kept, and is NaN where the field is blank or not a number.
struct CatalogueEntry {
    std::int32_t hip = 0;
    double mag = 0;
    double ra = 0;
    double de = 0;
    double pm_ra = 0;
    double pm_de = 0;
    double parallax = std::numeric_limits<double>::quiet_NaN();
};

// Splits a line at every "|" and trims blanks, tabs and line ends from each
// piece: k separators give k + 1 pieces, empty pieces stay.
std::vector<std::string> chop(std::string_view line);

// The usable lines of a Hipparcos main catalogue, in file order.
//
// Empty and blank lines are skipped. A line whose field 1, 5, 8, 9, 12 or
// 13 is empty or not a plain decimal number is skipped silently. The whole
// read fails with an Error naming the file and the line(s) when a line
// - is longer than 64 KiB (checked before it is split),
// - ends before the next field to be taken (all fields before it having
//   converted),
// - holds the HIP number of an earlier line that was kept.
// The conversion does not depend on the epoch, so a series parses the file
// once.
class Catalogue {
public:
    // Reads and parses the file; throws Error if it cannot be read. Errors
    // name the file `shown_name` (by default `path`).
    static Catalogue read(const std::string& path, const std::string& shown_name = {});
    // Parses catalogue text; file_name is used in error messages only.
    static Catalogue parse(std::string_view text, std::string_view file_name);

    const std::vector<CatalogueEntry>& entries() const { return entries_; }

private:
    std::vector<CatalogueEntry> entries_;
};

}  // namespace orvane
