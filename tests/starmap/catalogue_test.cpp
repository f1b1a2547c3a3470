/*
 * Tests how catalogue text becomes entries and how a map picks its stars from them, in the order
 * the data takes. chop splits a line into trimmed fields, Catalogue::parse then keeps, skips or
 * refuses the line, and Map::read_stars moves the kept entries to the epoch of the map and filters
 * them. The line between skipping and refusing matters most: an unreadable field or a blank line
 * is passed over silently, while a line that runs short, is too long or repeats a kept HIP number
 * ends the reading with an Error naming the place.
 */
#include "starmap/catalogue.h"
#include "common/error.h"
#include "starmap/map.h"
#include "support/catalogue_fixture.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using testing::catalogue_line;

// Empty parts are kept, so n separators always give n + 1 parts and a field keeps its number when
// its neighbours are blank. Even an empty string gives one part.
TEST(Chop, SplitsAndTrims)
{
    EXPECT_EQ(chop(" a | b\t|c \n"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(chop("||"), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(chop("no separator"), (std::vector<std::string>{"no separator"}));
    EXPECT_EQ(chop(""), (std::vector<std::string>{""}));
    EXPECT_EQ(chop("x|\r"), (std::vector<std::string>{"x", ""}));
}

TEST(Catalogue, ReadsTheSixFieldsInDegrees)
{
    const auto catalogue =
        Catalogue::parse(catalogue_line("42", "3.50", "100.00000000", "+80.00000000", "0.00", "1000.00"), "cat");
    ASSERT_EQ(catalogue.entries().size(), 1u);
    const auto& e = catalogue.entries()[0];
    EXPECT_EQ(e.hip, 42);
    EXPECT_EQ(e.mag, 3.5);
    EXPECT_EQ(e.ra, 100.0);
    EXPECT_EQ(e.de, 80.0);
    EXPECT_EQ(e.pm_ra, 0.0);
    // The expected value repeats the multiplication because the comparison is exact: 1000.00
    // becomes 0.000278 degrees a year.
    EXPECT_EQ(e.pm_de, 1000.0 * 2.78e-07);
}

// A case's name as a test name: every character but letters and digits as "_".
std::string case_name(std::string name)
{
    // GoogleTest accepts only such names and requires them to be unique, so two cases must not
    // differ in punctuation alone. "empty ra" becomes "empty_ra".
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

struct SkipCase {
    const char* name;
    std::string line;
};

void PrintTo(const SkipCase& c, std::ostream* os)
{
    *os << c.name;
}

class CatalogueSkips : public ::testing::TestWithParam<SkipCase> {};

// Lines with an empty or non-numeric field are passed over silently and the
// lines after them are still read.
TEST_P(CatalogueSkips, PassesOverTheLine)
{
    // The lines around the bad one need HIP numbers of their own, since a repeated number would be
    // refused. Two entries then show both that the bad line was dropped and that reading went on
    // after it.
    const std::string good = catalogue_line("7", "1.0", "1.0", "1.0", "0", "0");
    const std::string next = catalogue_line("8", "1.0", "1.0", "1.0", "0", "0");
    const auto catalogue = Catalogue::parse(good + "\n" + GetParam().line + "\n" + next + "\n", "cat");
    EXPECT_EQ(catalogue.entries().size(), 2u) << GetParam().name;
}

// A number is an optional sign, digits and at most one point, so "1e2" and "nan" are rejected
// although the usual library conversions take them. Fields are read from left to right and the
// first problem decides: "H|x|a|b" lacks field 5, but its HIP number already fails, so the line is
// skipped and not reported.
INSTANTIATE_TEST_SUITE_P(
    BadFields, CatalogueSkips,
    ::testing::Values(SkipCase{"empty ra", catalogue_line("1", "3.0", "", "1.0", "0", "0")},
                      SkipCase{"empty hip", catalogue_line("", "3.0", "1.0", "1.0", "0", "0")},
                      SkipCase{"decimal hip", catalogue_line("1.5", "3.0", "1.0", "1.0", "0", "0")},
                      SkipCase{"word mag", catalogue_line("1", "bright", "1.0", "1.0", "0", "0")},
                      SkipCase{"exponent", catalogue_line("1", "3.0", "1e2", "1.0", "0", "0")},
                      SkipCase{"two signs", catalogue_line("1", "3.0", "1.0", "+-1.0", "0", "0")},
                      SkipCase{"inner blank", catalogue_line("1", "3.0", "1.0", "1.0", "1 0", "0")},
                      SkipCase{"nan", catalogue_line("1", "3.0", "1.0", "1.0", "0", "nan")},
                      SkipCase{"only a point", catalogue_line("1", "3.0", ".", "1.0", "0", "0")},
                      // A field that fails before the line runs short: skipped, not fatal.
                      SkipCase{"short after a bad hip", "H|x|a|b"}, SkipCase{"short after a bad mag", "H|5|a|b|c| |"}),
    [](const auto& test_info) { return case_name(test_info.param.name); });

TEST(Catalogue, AcceptsSignsAndPoints)
{
    // A leading plus and a point without digits on one side are valid, in contrast to the lone
    // point among the skipped cases.
    const auto catalogue = Catalogue::parse(catalogue_line("+12", "-1.44", "5.", ".5", "-3", "+4.25"), "cat");
    ASSERT_EQ(catalogue.entries().size(), 1u);
    EXPECT_EQ(catalogue.entries()[0].hip, 12);
    EXPECT_EQ(catalogue.entries()[0].mag, -1.44);
    EXPECT_EQ(catalogue.entries()[0].ra, 5.0);
    EXPECT_EQ(catalogue.entries()[0].de, 0.5);
}

struct ShortCase {
    std::string text;
    const char* message;
};

void PrintTo(const ShortCase& c, std::ostream* os)
{
    *os << c.message;
}

class CatalogueShortLines : public ::testing::TestWithParam<ShortCase> {};

TEST_P(CatalogueShortLines, FailWithFileAndLine)
{
    try {
        Catalogue::parse(GetParam().text, "hip_main.dat");
        // Reached only when parse accepts the text; a short line must not be skipped in silence.
        FAIL() << "no failure";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CatalogueShortLines,
    ::testing::Values(ShortCase{"H\n", "hip_main.dat: line 1: field 1 is missing"},
                      ShortCase{catalogue_line("1", "1", "1", "1", "0", "0") + "\n\n H \n",
                                "hip_main.dat: line 3: field 1 is missing"},
                      ShortCase{catalogue_line("1", "1", "1", "1", "0", "0") + "\r\nH|5|a|b|c|6.0|x|y\n",
                                "hip_main.dat: line 2: field 8 is missing"},
                      ShortCase{"H|5|a|b|c|6.0|x|y|1.0|2.0|z|w|3.0", "hip_main.dat: line 1: field 13 is missing"}));

struct BlankCase {
    const char* name;
    std::string text;
    std::size_t entries;
};

void PrintTo(const BlankCase& c, std::ostream* os)
{
    *os << c.name;
}

// The expected count is that of the stars alone, so a blank line taken for data would show up as
// an error about field 1.
class CatalogueBlankLines : public ::testing::TestWithParam<BlankCase> {};

// Empty and blank lines are passed over wherever they stand.
TEST_P(CatalogueBlankLines, AreSkipped)
{
    EXPECT_EQ(Catalogue::parse(GetParam().text, "hip_main.dat").entries().size(), GetParam().entries);
}

// The two stars have different HIP numbers so that both can stand in one catalogue.
const std::string kStar1 = catalogue_line("1", "1", "1", "1", "0", "0");
const std::string kStar2 = catalogue_line("2", "1", "1", "1", "0", "0");

INSTANTIATE_TEST_SUITE_P(Blanks, CatalogueBlankLines,
                         ::testing::Values(BlankCase{"only a line end", "\n", 0},
                                           BlankCase{"blank line at the end", kStar1 + "\n\n", 1},
                                           BlankCase{"blank lines at the end, CRLF", kStar1 + "\r\n\r\n\r\n", 1},
                                           BlankCase{"white space between", kStar1 + "\n \t \v\f\n" + kStar2, 2},
                                           BlankCase{"blank lines first", "\n\n" + kStar1 + "\n", 1},
                                           BlankCase{"blanks without a line end", kStar1 + "\n   ", 1}),
                         [](const auto& test_info) { return case_name(test_info.param.name); });

// A line far beyond any catalogue line is refused before it is split (a
// 10 MB line of separators would otherwise take hundreds of megabytes).
TEST(Catalogue, RefusesALineLongerThan64KiB)
{
    // Padded with blanks to exactly 65536 bytes. The blanks are trimmed from the last field, so
    // the line still parses and only its length is put to the test.
    const std::string at_limit = kStar1 + std::string(65536 - kStar1.size(), ' ');
    EXPECT_EQ(Catalogue::parse(kStar2 + "\n" + at_limit + "\n", "hip_main.dat").entries().size(), 2u);
    // The first line is one byte over the limit and would otherwise be valid; the second is the
    // extreme case of separators only.
    for (const std::string& line : {at_limit + " ", std::string(10'000'000, '|')}) {
        try {
            Catalogue::parse(kStar2 + "\n" + line + "\n" + kStar1, "hip_main.dat");
            ADD_FAILURE() << "no failure for a line of " << line.size() << " bytes";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), "hip_main.dat: line 2: longer than 65536 bytes");
        }
    }
}

// A HIP number twice would give two stars of one name (and JSON with
// duplicate keys); only lines that are kept count.
TEST(Catalogue, RefusesAHipNumberOnTwoLinesItKeeps)
{
    // Everything but the HIP number differs from the first star, so the number alone makes the
    // lines clash.
    const std::string again = catalogue_line("1", "2", "2", "2", "0", "0");
    const std::string skipped = catalogue_line("1", "2", "", "2", "0", "0");
    try {
        Catalogue::parse(kStar1 + "\n" + kStar2 + "\n" + again + "\n", "hip_main.dat");
        FAIL() << "no failure";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "hip_main.dat: lines 1 and 3 both hold HIP 1");
    }
    // The line without a right ascension holds HIP 1 as well, before and after the good one, yet
    // it is skipped and so does not count as a repeat.
    EXPECT_EQ(Catalogue::parse(skipped + "\n" + kStar1 + "\n" + skipped, "hip_main.dat").entries().size(), 1u);
}

// The filter at the epoch: strict declination test, inclusive magnitude test.
TEST(MapStars, FiltersOnDeclinationAtTheEpochAndMagnitude)
{
    using testing::catalogue_line;
    // At latitude 45 a star must stand above -45. Star 1 lies exactly on that bound and is out,
    // star 2 just above it is in with a magnitude equal to the limit, star 3 is 0.01 too faint,
    // and star 4 starts too far south but moves up far enough.
    const std::string text = catalogue_line("1", "4.50", "10.0", "-45.0", "0", "0") + "\n" +
                             catalogue_line("2", "4.50", "10.0", "-44.99", "0", "0") + "\n" +
                             catalogue_line("3", "4.51", "10.0", "10.0", "0", "0") + "\n" +
                             catalogue_line("4", "1.00", "10.0", "-50.0", "0", "36000.0") + "\n";
    Map map(1000, AtlasParameters::of({.latitude = 45, .mag_limit = 4.5, .neighbours = 3}));
    map.read_stars(Catalogue::parse(text, "cat"));
    ASSERT_EQ(map.stars.size(), 2u);
    EXPECT_EQ(map.stars[0].hip, 2);
    EXPECT_EQ(map.stars[1].hip, 4);  // -50 + 10.008 at 1000 ybp rises
    EXPECT_DOUBLE_EQ(map.stars[1].cal_de, -50.0 + 36000.0 * 2.78e-07 * 1000);
}

// The bound is the latitude minus 90: -90 at the equator, which lets all three stars in, and 0 at
// the pole, where the star at exactly 0.0 is still excluded and only 0.01 passes.
TEST(MapStars, LatitudeBoundsOfTheDeclinationTest)
{
    const std::string text = catalogue_line("1", "1.0", "0", "-89.99", "0", "0") + "\n" +
                             catalogue_line("2", "1.0", "0", "0.0", "0", "0") + "\n" +
                             catalogue_line("3", "1.0", "0", "0.01", "0", "0") + "\n";
    const auto catalogue = Catalogue::parse(text, "cat");
    Map equator(0, AtlasParameters::of({.latitude = 0, .mag_limit = 6.5, .neighbours = 1}));
    equator.read_stars(catalogue);
    EXPECT_EQ(equator.stars.size(), 3u);
    Map pole(0, AtlasParameters::of({.latitude = 90, .mag_limit = 6.5, .neighbours = 1}));
    pole.read_stars(catalogue);
    ASSERT_EQ(pole.stars.size(), 1u);
    EXPECT_EQ(pole.stars[0].hip, 3);
}

TEST(MapStars, TheWorkedFoldExample)
{
    const auto catalogue =
        Catalogue::parse(catalogue_line("42", "3.50", "100.00000000", "+80.00000000", "0.00", "1000.00") + "\n" +
                             catalogue_line("43", "3.50", "200.00000000", "+80.00000000", "0.00", "1000.00"),
                         "cat");
    Map map(40000, AtlasParameters::of({.latitude = 45, .mag_limit = 4.5, .neighbours = 3}));
    map.read_stars(catalogue);
    ASSERT_EQ(map.stars.size(), 2u);
    // The motion adds 0.000278 * 40000 = 11.12 degrees, so the declination reaches 91.12 and
    // passes the pole. It folds back to 180 - 91.12 = 88.88, and the right ascension turns by 180,
    // from 100 to 280.
    EXPECT_DOUBLE_EQ(map.stars[0].cal_ra, 280.0);
    EXPECT_NEAR(map.stars[0].cal_de, 88.88, 1e-9);
    // The fold changes the position only; the stored motion keeps its size and sign.
    EXPECT_EQ(map.stars[0].pm_de, 0.000278);
    // 200 + 180 = 380 is brought back into the circle as 20.
    EXPECT_DOUBLE_EQ(map.stars[1].cal_ra, 20.0);
}

}  // namespace
}  // namespace orvane
