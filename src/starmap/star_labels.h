#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvane {

// Text fields below are UTF-8; an empty string means "none".

// One star of the IAU Catalog of Star Names that has a HIP number.
struct IauStarName {
    std::int32_t hip = 0;
    std::string name;   // column (2), with diacritics: "Dubhe", "La Superba"
    std::string bayer;  // columns (5) and (6) when (5) is a Greek letter: "α UMa", "μ2 Sco"
};

// The designations of one star of the open bright star catalogue.
struct BrightStarDesignation {
    std::int32_t hip = 0;
    std::string bayer;          // field 24: "α UMa", "κ1 Scl"
    std::string flamsteed;      // field 25: "50 UMa"
    std::string constellation;  // field 27: "UMa"
};

// Parses IAU-CSN.txt. Data lines are those that are not empty and do not
// start with "#" or "$". Columns are located by the header line
// "#(1) (2) ... (16)": a column starts where its number stands; a value
// right-aligned under its heading may begin a few characters earlier, up to
// the blank that ends the previous column. Positions count characters, not
// bytes. "_" means none; rows without a HIP number are left out (they cannot
// be labels). The header's copy below the table is a comment. Throws Error
// naming `file_name` and the line for a line that is not UTF-8 or holds a
// control character, lacks a column taken or the date, has columns that
// run together, holds a bad HIP number or constellation, or repeats a HIP
// number, and when the header is missing or not the expected one.
std::vector<IauStarName> parse_iau_star_names(std::string_view text, std::string_view file_name);

// Parses os-bright-star-catalog-hip.utf8: one star a line, fields fixed
// width as its ReadMe gives them ([start, width], 1-based, in characters);
// blank fields are spaces; empty lines are skipped. Only the designations
// are kept. Throws Error naming `file_name` and the line for a line that is
// not UTF-8, is too short, has text between fields, holds a bad HIP number,
// constellation or designation, or does not follow the previous line's HIP
// number in increasing order.
std::vector<BrightStarDesignation> parse_bright_star_designations(std::string_view text, std::string_view file_name);

// The label under which a star is shown, by HIP number:
// - the IAU proper name, with the Bayer designation in brackets when there
//   is one: "Dubhe (α UMa)";
// - otherwise the Bayer designation, else the Flamsteed designation, both
//   with the constellation: "ψ UMa", "29 Psc";
// - otherwise "HIP 12345".
// Immutable once built, so it is safe to share between threads.
class StarLabels {
public:
    StarLabels() = default;
    StarLabels(const std::vector<IauStarName>& names, const std::vector<BrightStarDesignation>& designations);

    // The labels built from the tables compiled into the programs
    // (data/IAU-CSN.txt and data/os-bsc/), parsed on first use. Thread-safe.
    static const StarLabels& shipped();

    std::string label(std::int32_t hip) const;

private:
    std::unordered_map<std::int32_t, std::string> labels_;  // only stars that have more than "HIP n"
};

}  // namespace orvane
