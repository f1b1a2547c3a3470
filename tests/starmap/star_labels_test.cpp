#include "starmap/star_labels.h"

#include "common/error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace orvane {
namespace {

const std::string kIauFile = "IAU-CSN.txt";
const std::string kBscFile = "os-bright-star-catalog-hip.utf8";

std::string read_data(const std::string& relative)
{
    std::ifstream in(std::string(ORVANE_SOURCE_DIR) + "/data/" + relative, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The shipped IAU table's header up to the line that names the columns,
// and its data lines by star name.
std::string iau_header()
{
    std::string header;
    for (const std::string& line : lines_of(read_data("IAU-CSN.txt"))) {
        header += line + "\n";
        if (line.starts_with("#Name/ASCII")) return header;
    }
    return header;
}

std::string iau_line(const std::string& name)
{
    for (const std::string& line : lines_of(read_data("IAU-CSN.txt"))) {
        if (line.starts_with(name + " ")) return line;
    }
    return {};
}

std::string bsc_line(std::int32_t hip)
{
    for (const std::string& line : lines_of(read_data("os-bsc/os-bright-star-catalog-hip.utf8"))) {
        if (line.substr(0, 6) == std::string(6 - std::to_string(hip).size(), ' ') + std::to_string(hip)) return line;
    }
    return {};
}

// `line` with the first `from` replaced by `to`.
std::string changed(std::string line, const std::string& from, const std::string& to)
{
    return line.replace(line.find(from), from.size(), to);
}

struct ErrorCase {
    std::string text;
    std::string error;
};

// The parsed row of a star, or null.
template <typename Row>
const Row* find(const std::vector<Row>& rows, std::int32_t hip)
{
    const auto found = std::find_if(rows.begin(), rows.end(), [hip](const Row& row) { return row.hip == hip; });
    return found != rows.end() ? &*found : nullptr;
}

// The message of the error that parsing `text` raises, or "no error".
template <typename Parse>
std::string error_of(Parse parse, const std::string& text, std::string_view file_name)
{
    try {
        parse(text, file_name);
    } catch (const Error& error) {
        return error.what();
    }
    return "no error";
}

std::string iau_error(const std::string& text)
{
    return error_of(parse_iau_star_names, text, kIauFile);
}

std::string bsc_error(const std::string& text)
{
    return error_of(parse_bright_star_designations, text, kBscFile);
}

TEST(StarNameTables, ShippedIauRowsAreRead)
{
    const auto stars = parse_iau_star_names(read_data("IAU-CSN.txt"), kIauFile);
    struct Row {
        std::int32_t hip;
        std::string name;
        std::string bayer;
    };
    for (const Row& row :
         {Row{54061, "Dubhe", "α UMa"}, Row{59774, "Megrez", "δ UMa"},
          Row{62223, "La Superba", ""},                                      // ID "Y": a variable-star name
          Row{65477, "Alcor", ""},                                           // ID "80": a Flamsteed number
          Row{82545, "Pipirima", "μ2 Sco"}, Row{32246, "Mebsuta", "ε Gem"},  // its component column is blank, not "_"
          Row{70755, "Elgafar", "φ Vir"}}) {
        const IauStarName* star = find(stars, row.hip);
        ASSERT_NE(star, nullptr) << row.name;
        EXPECT_EQ(star->name, row.name);
        EXPECT_EQ(star->bayer, row.bayer) << row.name;
    }
    // Rows whose HIP is "_" (Geminga, exoplanet hosts) are left out.
    for (const auto& star : stars) EXPECT_NE(star.name, "Geminga");
}

TEST(StarNameTables, ShippedBrightStarRowsAreRead)
{
    const auto stars = parse_bright_star_designations(read_data("os-bsc/os-bright-star-catalog-hip.utf8"), kBscFile);
    EXPECT_EQ(stars.size(), 5112u);
    struct Row {
        std::int32_t hip;
        std::string bayer;
        std::string flamsteed;
        std::string constellation;
    };
    for (const Row& row : {Row{54061, "α UMa", "50 UMa", "UMa"}, Row{59774, "δ UMa", "69 UMa", "UMa"},
                           Row{145, "", "29 Psc", "Psc"}, Row{761, "κ1 Scl", "", "Scl"}, Row{107, "", "", "Phe"}}) {
        const BrightStarDesignation* star = find(stars, row.hip);
        ASSERT_NE(star, nullptr) << row.hip;
        EXPECT_EQ(star->bayer, row.bayer) << row.hip;
        EXPECT_EQ(star->flamsteed, row.flamsteed) << row.hip;
        EXPECT_EQ(star->constellation, row.constellation) << row.hip;
    }
}

TEST(StarLabels, ShippedLabels)
{
    const StarLabels& labels = StarLabels::shipped();
    for (const auto& [hip, label] : std::vector<std::pair<std::int32_t, std::string>>{
             {54061, "Dubhe (α UMa)"},
             {59774, "Megrez (δ UMa)"},
             {54539, "ψ UMa"},
             {145, "29 Psc"},
             {107, "HIP 107"},
             {62223, "La Superba"},
             {65477, "Alcor"},
             {78820, "Acrab (β1 Sco)"},   // the bright star catalogue's component number
             {20535, "Beemim (υ3 Eri)"},  // Bayer letter from the IAU table only
             {42556, "Meleph (ε Cnc)"},   // not in the bright star catalogue
             {1, "HIP 1"}}) {
        EXPECT_EQ(labels.label(hip), label) << hip;
    }
    EXPECT_EQ(&StarLabels::shipped(), &labels);
}

TEST(StarLabels, Rules)
{
    const std::vector<IauStarName> names{
        {1, "Named", "α Ori"}, {2, "Plain", ""}, {3, "Both", "β Ori"}, {4, "Flamsteed only", ""}};
    const std::vector<BrightStarDesignation> designations{{3, "β1 Ori", "9 Ori", "Ori"},
                                                          {4, "", "10 Ori", "Ori"},
                                                          {5, "ψ2 Ori", "11 Ori", "Ori"},
                                                          {6, "", "29 Ori", "Ori"},
                                                          {7, "", "", "Ori"}};
    const StarLabels labels(names, designations);
    struct Case {
        std::int32_t hip;
        std::string label;
    };
    for (const Case& c :
         {Case{1, "Named (α Ori)"}, Case{2, "Plain"}, Case{3, "Both (β1 Ori)"}, Case{4, "Flamsteed only"},
          Case{5, "ψ2 Ori"}, Case{6, "29 Ori"}, Case{7, "HIP 7"}, Case{12345, "HIP 12345"}}) {
        EXPECT_EQ(labels.label(c.hip), c.label) << c.hip;
    }
    EXPECT_EQ(StarLabels().label(54061), "HIP 54061");
}

TEST(StarNameTables, IauUnderscoreMeansNone)
{
    std::string no_hip = iau_line("Dubhe");
    no_hip.replace(no_hip.find("54061"), 5, "    _");
    std::string no_id = iau_line("Megrez");
    no_id.replace(no_id.find("del   δ"), 9, "_     _");
    const auto stars = parse_iau_star_names(iau_header() + no_hip + "\n" + no_id + "\n", kIauFile);
    ASSERT_EQ(stars.size(), 1u);
    EXPECT_EQ(stars[0].hip, 59774);
    EXPECT_EQ(stars[0].bayer, "");

    std::string no_name = iau_line("Megrez");
    no_name.replace(18, 6, "_     ");
    EXPECT_EQ(iau_error(iau_header() + no_name + "\n"), "IAU-CSN.txt: line 14: no name");
}

TEST(StarNameTables, IauErrorsNameTheFileAndLine)
{
    const std::string header = iau_header();  // 13 lines
    const std::string dubhe = iau_line("Dubhe");
    const std::string bad_hip = changed(dubhe, "54061", "540x1");
    const std::string big_hip = changed(dubhe, " 54061", "954061");
    const std::string bad_constellation = changed(dubhe, "UMa", "U_a");
    const std::string glued = changed(dubhe, "alf   α", "alfxxxα");  // column (4) runs into column (5)
    std::string not_utf8 = dubhe;
    not_utf8[2] = '\xff';
    std::string tab = dubhe;
    tab[5] = '\t';
    for (const ErrorCase& c : std::vector<ErrorCase>{
             {header + dubhe.substr(0, 80) + "\n", "IAU-CSN.txt: line 14: column (11) is empty"},
             {header + dubhe.substr(0, 120) + "\n", "IAU-CSN.txt: line 14: column (15) is empty"},
             {header + bad_hip + "\n", "IAU-CSN.txt: line 14: bad HIP number \"540x1\""},
             {header + big_hip + "\n", "IAU-CSN.txt: line 14: bad HIP number \"954061\""},
             {header + "\n" + not_utf8 + "\n", "IAU-CSN.txt: line 15: not UTF-8 text (byte 3)"},
             {header + tab + "\n", "IAU-CSN.txt: line 14: a control character at character 6"},
             {header + bad_constellation + "\n", "IAU-CSN.txt: line 14: bad constellation \"U_a\""},
             {header + glued + "\n", "IAU-CSN.txt: line 14: column (5) is not separated from column (4) by a blank"},
             {header + dubhe + "\n" + dubhe + "\n", "IAU-CSN.txt: lines 14 and 15 both hold HIP 54061"},
             {dubhe + "\n", "IAU-CSN.txt: line 1: a star before the column header"},
             {"# comment only\n", "IAU-CSN.txt: no column header (a line starting \"#(1)\")"},
             {header + "\n\n", "IAU-CSN.txt: no star names"},
         }) {
        EXPECT_EQ(iau_error(c.text), c.error);
    }
}

TEST(StarNameTables, IauHeaderIsChecked)
{
    std::string header = iau_header();
    std::string swapped = header;
    swapped.replace(swapped.find("(5)   (6)"), 9, "(6)   (5)");
    EXPECT_EQ(iau_error(swapped + iau_line("Dubhe")),
              "IAU-CSN.txt: line 12: column heading (5) expected at character 56");
    std::string renamed = header;
    renamed.replace(renamed.find("HIP "), 4, "HD  ");
    EXPECT_EQ(iau_error(renamed + iau_line("Dubhe")), "IAU-CSN.txt: line 13: column (11) is not headed \"HIP\"");
}

TEST(StarNameTables, BrightStarErrorsNameTheFileAndLine)
{
    const std::string dubhe = bsc_line(54061);
    const std::string megrez = bsc_line(59774);
    ASSERT_EQ(dubhe.size(), 264u);  // 263 characters, α taking two bytes
    std::string not_utf8 = megrez;
    not_utf8[180] = '\xc3';  // a lead byte followed by a blank
    std::string outside = megrez;
    outside[6] = 'x';
    for (const ErrorCase& c : std::vector<ErrorCase>{
             {dubhe + "\n" + megrez.substr(0, 250) + "\n",
              "os-bright-star-catalog-hip.utf8: line 2: 249 characters, expected at least 262"},
             {changed(dubhe, " 54061", " 5406x"), "os-bright-star-catalog-hip.utf8: line 1: bad HIP number \"5406x\""},
             {dubhe + "\n" + not_utf8, "os-bright-star-catalog-hip.utf8: line 2: not UTF-8 text (byte 181)"},
             {dubhe + "\n" + outside,
              "os-bright-star-catalog-hip.utf8: line 2: text at character 7, outside the fields"},
             {dubhe + "x", "os-bright-star-catalog-hip.utf8: line 1: text at character 264, outside the fields"},
             {megrez + "\n\n" + dubhe, "os-bright-star-catalog-hip.utf8: line 3: HIP 54061 does not follow HIP 59774"},
             {dubhe + "\n" + dubhe, "os-bright-star-catalog-hip.utf8: line 2: HIP 54061 does not follow HIP 54061"},
             {changed(dubhe, "α UMa", "a UMa"),
              "os-bright-star-catalog-hip.utf8: line 1: field 24 \"a UMa\" is not a Greek letter and the "
              "constellation UMa"},
             {changed(dubhe, "α UMa", "α UMi"),
              "os-bright-star-catalog-hip.utf8: line 1: field 24 \"α UMi\" is not a Greek letter and the "
              "constellation UMa"},
             {changed(dubhe, "50 UMa", "5x UMa"),
              "os-bright-star-catalog-hip.utf8: line 1: field 25 \"5x UMa\" is not a number and the constellation "
              "UMa"},
             {changed(dubhe, "Dubhe UMa", "Dubhe U_a"),
              "os-bright-star-catalog-hip.utf8: line 1: bad constellation \"U_a\""},
             {"\n\n", "os-bright-star-catalog-hip.utf8: no stars"},
         }) {
        EXPECT_EQ(bsc_error(c.text), c.error);
    }
    // Line ends of either kind, and blank lines, are accepted.
    EXPECT_EQ(parse_bright_star_designations(dubhe + "\r\n   \r\n" + megrez + "\r\n", kBscFile).size(), 2u);
}

}  // namespace
}  // namespace orvane
