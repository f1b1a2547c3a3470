// The rigorous model against published facts about the sky of past epochs
// and against ERFA's own test values (the README says where each figure
// comes from).
#include "starmap/rigorous_positions.h"

#include "common/error.h"
#include "starmap/catalogue.h"
#include "starmap/map.h"
#include "starmap/radial_velocities.h"
#include "support/catalogue_fixture.h"

#include <gtest/gtest.h>

#include <erfa.h>
#include <erfam.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace orvane {
namespace {

// The catalogue is read on the first call and shared by the tests after that, since a
// function-local static is initialised once.
const Catalogue& hipparcos()
{
    static const Catalogue catalogue = Catalogue::read(ORVANE_CATALOGUE_PATH);
    return catalogue;
}

const CatalogueEntry& star(std::int32_t hip)
{
    const auto& entries = hipparcos().entries();
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.hip == hip; });
    // Throwing names the absent star in the test's failure and keeps end() from being
    // dereferenced.
    if (found == entries.end()) throw Error("HIP " + std::to_string(hip) + " is not in the catalogue");
    return *found;
}

double radial_velocity(std::int32_t hip)
{
    // A star without a velocity in the table is treated as moving neither towards us nor away.
    return RadialVelocities::shipped().of(hip).value_or(0.0);
}

// Degrees from the pole of date (the mean pole of the epoch).
double pole_distance(std::int32_t hip, int ybp)
{
    // at_epoch() gives the declination relative to the pole of that epoch, so 90 minus it is the
    // distance from that pole. The finite check does not stop the test, and the value is returned
    // either way.
    const auto outcome = RigorousPositions(ybp).at_epoch(star(hip), radial_velocity(hip));
    EXPECT_TRUE(outcome.finite);
    return 90 - outcome.position.de;
}

// The starting distance is the largest an angle on the sphere can be, so the first epoch with a
// smaller one replaces it.
struct Closest {
    int ybp = 0;
    double distance = 180;
};

// The epoch of `hip`'s least distance from the pole between two epochs, a
// year at a time.
Closest closest_to_pole(std::int32_t hip, int from, int to)
{
    Closest best;
    for (int ybp = from; ybp <= to; ++ybp) {
        const double distance = pole_distance(hip, ybp);
        // The strict comparison keeps the lowest ybp on a tie, and a NaN distance never wins. If
        // no epoch wins, the result stays at 0 ybp and 180 degrees, which fails the callers'
        // limits.
        if (distance < best.distance) best = {ybp, distance};
    }
    return best;
}

// HIP numbers, the key for both star() and radial_velocity().
constexpr std::int32_t kPolaris = 11767;
constexpr std::int32_t kThuban = 68756;
constexpr std::int32_t kVega = 91262;
constexpr std::int32_t kArcturus = 69673;

TEST(RigorousPositions, PolarisNearThePoleTodayAndFarFromItAThousandYearsAgo)
{
    const double today = pole_distance(kPolaris, 0);
    EXPECT_GE(today, 0.76);
    EXPECT_LE(today, 0.79);
    const double then = pole_distance(kPolaris, 1000);
    EXPECT_GE(then, 6.0);
    EXPECT_LE(then, 6.5);
    // Without precession the star would have stayed within a degree.
    const CatalogueEntry& polaris = star(kPolaris);
    // The classic model applies proper motion alone, so the six degrees above must come from the
    // turning of the Earth's axis and not from the star.
    const double classic =
        90 - calculate_new_coordinates(polaris.ra, polaris.de, polaris.pm_ra, polaris.pm_de, 1000).de;
    EXPECT_LT(classic, 1.0);
    std::cout << "Polaris: " << today << " deg from the pole at 0 ybp, " << then << " deg at 1000 ybp\n";
}

TEST(RigorousPositions, ThubanWasThePoleStarOfTheOldKingdom)
{
    // The search range is wider than the accepted one, so a distance still falling at either end
    // of the range fails the test.
    const Closest closest = closest_to_pole(kThuban, 4000, 6000);
    EXPECT_LT(closest.distance, 0.5);
    EXPECT_GE(closest.ybp, 4600);
    EXPECT_LE(closest.ybp, 5000);
    std::cout << "Thuban: closest " << closest.distance << " deg at " << closest.ybp << " ybp\n";
}

TEST(RigorousPositions, VegaCameClosestToThePoleFourteenThousandYearsAgo)
{
    const Closest closest = closest_to_pole(kVega, 12000, 16000);
    // Vega never becomes a close pole star, so the least distance has a lower limit as well: a
    // path leading too near the pole is as wrong as one passing too far away.
    EXPECT_GE(closest.distance, 3.0);
    EXPECT_LE(closest.distance, 4.0);
    EXPECT_GE(closest.ybp, 13500);
    EXPECT_LE(closest.ybp, 14500);
    std::cout << "Vega: closest " << closest.distance << " deg at " << closest.ybp << " ybp\n";
}

// eraSeps works in radians, hence the conversions both ways. It stays accurate for the arcsecond
// separations used below, where an arccosine of a dot product would lose digits.
double separation_degrees(const SkyPosition& a, const SkyPosition& b)
{
    return eraSeps(a.ra * ERFA_DD2R, a.de * ERFA_DD2R, b.ra * ERFA_DD2R, b.de * ERFA_DD2R) * ERFA_DR2D;
}

// Arcturus approaches us now (negative radial velocity), so 40,000 years
// ago it was farther away and its motion across the sky was slower.
TEST(RigorousPositions, ArcturusMovedLessThanItsProperMotionSays)
{
    const CatalogueEntry& arcturus = star(kArcturus);
    // moved() applies the star's own motion without precession. With at_epoch() the shift of the
    // pole would be counted in the displacement too.
    const auto moved = RigorousPositions(40000).moved(arcturus, radial_velocity(kArcturus));
    ASSERT_TRUE(moved.finite);
    const double displacement = separation_degrees({arcturus.ra, arcturus.de}, moved.position);
    // Dividing by DEG_PER_MAS turns the stored motion back into milliarcseconds a year, and 3.6e6
    // of those make a degree. Arcturus moves about 2280 a year, which gives roughly 25.3 degrees
    // in 40000 years; a shortfall of 5 to 9 percent is then about 1.3 to 2.3 degrees.
    const double linear = std::hypot(arcturus.pm_ra, arcturus.pm_de) / DEG_PER_MAS / 3.6e6 * 40000;
    const double shortfall = 1 - displacement / linear;
    EXPECT_GE(shortfall, 0.05);
    EXPECT_LE(shortfall, 0.09);
    std::cout << "Arcturus: " << displacement << " deg in 40000 years, proper motion times time " << linear
              << " deg: " << shortfall * 100 << "% less\n";
}

// pm_ra is mu_alpha * cos(delta): near the pole d(alpha)/dt is many times
// larger, and the displacement over a short time must still match the
// total proper motion (78 times too fast for Polaris otherwise).
TEST(RigorousPositions, ProperMotionInRightAscensionIsDividedByCosDeclination)
{
    const CatalogueEntry& polaris = star(kPolaris);
    // Polaris moves only a few arcseconds in a century, so the path is practically straight and
    // the change in its distance from us is negligible; a one percent tolerance is enough to
    // expose a wrong cosine factor.
    const auto moved = RigorousPositions(100).moved(polaris, radial_velocity(kPolaris));
    const double displacement = separation_degrees({polaris.ra, polaris.de}, moved.position);
    const double linear = std::hypot(polaris.pm_ra, polaris.pm_de) / DEG_PER_MAS / 3.6e6 * 100;
    EXPECT_NEAR(displacement / linear, 1.0, 0.01);
}

TEST(RigorousPositions, ACatalogueStarWithoutParallaxIsPlacedAsErfaDocuments)
{
    CatalogueEntry entry{1, 3.0, 100.0, 20.0, 50 * DEG_PER_MAS, -30 * DEG_PER_MAS};
    // An absent, a zero and a negative parallax give no usable distance. Each must be flagged as
    // overridden and still yield a finite position, while the positive value after the loop must
    // not be flagged.
    for (double parallax : {std::nan(""), 0.0, -1.5}) {
        entry.parallax = parallax;
        const auto outcome = RigorousPositions(10000).at_epoch(entry, 0.0);
        EXPECT_TRUE(outcome.parallax_overridden) << parallax;
        EXPECT_TRUE(outcome.finite) << parallax;
    }
    entry.parallax = 100;
    EXPECT_FALSE(RigorousPositions(10000).at_epoch(entry, 0.0).parallax_overridden);
}

TEST(RigorousPositions, ANonFiniteMotionGivesNoPosition)
{
    // The parallax of 10 is usable, so the NaN is the sole cause of the result. The proper motion
    // is repaired before the second check, which leaves the velocity as the only bad input.
    CatalogueEntry entry{1, 3.0, 100.0, 20.0, std::nan(""), 0.0, 10.0};
    EXPECT_FALSE(RigorousPositions(1000).at_epoch(entry, 0.0).finite);
    entry.pm_ra = 0;
    EXPECT_FALSE(RigorousPositions(1000).at_epoch(entry, std::nan("")).finite);
}

// ERFA's own test values (t_erfa_c.c), through the library as linked.
TEST(Erfa, SpaceMotionAndLongTermPrecessionGiveTheLibrarysTestValues)
{
    double ra = 0, de = 0, pmr = 0, pmd = 0, px = 0, rv = 0;
    // The two-part Julian dates run from J1991.25, the epoch of the Hipparcos catalogue, to
    // J2000.0. Angles are in radians, the parallax in arcseconds and the velocity in km/s; status
    // 0 means no warning was raised.
    const int status = eraPmsafe(1.234, 0.789, 1e-5, -2e-5, 1e-2, 10.0, 2400000.5, 48348.5625, 2400000.5, 51544.5, &ra,
                                 &de, &pmr, &pmd, &px, &rv);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(ra, 1.234087484501017061, 1e-12);
    EXPECT_NEAR(de, 0.7888249982450468567, 1e-12);
    EXPECT_NEAR(rv, 10.38468380293920069, 1e-10);

    double rpb[3][3];
    // The argument is a Julian epoch in years. Off-diagonal elements are checked as well because a
    // transposed matrix would have the same diagonal.
    eraLtpb(1666.666, rpb);
    EXPECT_NEAR(rpb[0][0], 0.9967044167723271851, 1e-14);
    EXPECT_NEAR(rpb[0][1], 0.7437794731203340345e-1, 1e-14);
    EXPECT_NEAR(rpb[1][2], -0.1205741865911243235e-2, 1e-14);
    EXPECT_NEAR(rpb[2][2], 0.9994750220222438819, 1e-14);
}

// ---- which stars rise -------------------------------------------------------

constexpr std::int32_t kAcrux = 60718;
constexpr std::int32_t kAlphaTrA = 82273;

bool in_map(const Map& map, std::int32_t hip)
{
    return std::any_of(map.stars.begin(), map.stars.end(), [&](const Star& s) { return s.hip == hip; });
}

class Hemispheres : public ::testing::TestWithParam<PositionModel> {};

TEST_P(Hemispheres, TheSouthernCrossRisesInTheSouthAndPolarisInTheNorth)
{
    // At latitude 30 the horizon cuts the sky at declination 30 - 90 = -60, and at -30 the limit
    // is +60. Acrux, near -63, and Polaris, near +89, each lie beyond one of these limits.
    for (int latitude : {-30, 30}) {
        SeriesSettings settings{.latitude = latitude, .mag_limit = 3.0};
        settings.model = GetParam();
        Map map(0, AtlasParameters::of(settings));
        map.read_stars(hipparcos());
        const bool south = latitude < 0;
        EXPECT_EQ(in_map(map, kAcrux), south) << latitude;
        EXPECT_EQ(in_map(map, kAlphaTrA), south) << latitude;
        EXPECT_EQ(in_map(map, kPolaris), !south) << latitude;
        // The limit applies to the position at the map's epoch, not to the one in the catalogue.
        for (const Star& s : map.stars) EXPECT_TRUE(south ? s.cal_de < 60 : s.cal_de > -60) << s.hip;
    }
}

// A southern classic map folds a star moved past the south pole, as every
// map folds one moved past the north pole; a northern map leaves it out.
TEST(ClassicSouth, AStarMovedPastTheSouthPoleIsFolded)
{
    // The arguments are HIP number, magnitude, right ascension, declination and the two proper
    // motions, here 1000 milliarcseconds a year due south.
    const Catalogue catalogue = Catalogue::parse(
        testing::catalogue_line("42", "3.50", "100.00000000", "-85.00000000", "0.00", "-1000.00") + "\n", "south.dat");
    Map south(40000, AtlasParameters::of({.latitude = -45, .mag_limit = 4.5}));
    south.read_stars(catalogue);
    ASSERT_EQ(south.stars.size(), 1u);
    // The star moves 11.12 degrees south, from -85 to -96.12. Folding over the pole gives -180 +
    // 96.12 = -83.88 and turns the right ascension by half a circle, from 100 to 280.
    EXPECT_NEAR(south.stars[0].cal_de, -83.88, 1e-9);
    EXPECT_NEAR(south.stars[0].cal_ra, 280, 1e-9);
    // Latitude 0 follows the northern rule, so the same star is left out instead of folded.
    Map equator(40000, AtlasParameters::of({.latitude = 0, .mag_limit = 4.5}));
    equator.read_stars(catalogue);
    EXPECT_TRUE(equator.stars.empty());
}

INSTANTIATE_TEST_SUITE_P(Models, Hemispheres, ::testing::Values(PositionModel::Classic, PositionModel::Rigorous));

TEST(RigorousMap, CountsStarsWithoutVelocityOrParallaxAndTakesDistancesAtTheEpoch)
{
    // The bright star table has no velocity for many stars fainter than 6.
    SeriesSettings settings{.latitude = 40, .mag_limit = 6.5, .neighbours = 3};
    settings.model = PositionModel::Rigorous;
    Map map(20000, AtlasParameters::of(settings));
    const PositionReport report = map.createMap(hipparcos());
    // Stars that do not rise at this latitude are considered and then dropped, so the count
    // exceeds the size of the list.
    EXPECT_GT(report.considered, map.stars.size());
    EXPECT_GT(report.without_velocity, 0u);
    EXPECT_LT(report.without_velocity, report.considered);
    EXPECT_GT(report.unusable_parallax, 0u);
    EXPECT_TRUE(report.skipped.empty());
    for (std::size_t s = 0; s < map.stars.size(); ++s) {
        for (std::size_t j = 0; j < map.row_size(); ++j) {
            Star a = map.stars[s], b = map.stars[map.neighbours_of(s)[j]];
            // calculate_angular_distance() reads the catalogue fields, so the epoch position is
            // copied over them in these local copies; the map itself is unchanged.
            a.ra = a.cal_ra, a.de = a.cal_de, b.ra = b.cal_ra, b.de = b.cal_de;
            // The star with the lower index goes first. Swapping the arguments can change the last
            // bits of the result, and the comparison below is exact.
            const double at_epoch =
                s < map.neighbours_of(s)[j] ? calculate_angular_distance(a, b) : calculate_angular_distance(b, a);
            ASSERT_EQ(map.distances_of(s)[j], at_epoch);
        }
    }
}

TEST(RigorousMap, ClassicMapsDoNotChangeWithTheModelCode)
{
    SeriesSettings settings{.latitude = 45, .mag_limit = 4.0, .neighbours = 5};
    Map classic(20000, AtlasParameters::of(settings));
    EXPECT_TRUE(classic.createMap(hipparcos()).skipped.empty());
    for (const Star& s : classic.stars) {
        // The stars keep their catalogue position and proper motion, so the epoch position can be
        // computed again from them and must match exactly.
        const SkyPosition p = calculate_new_coordinates(s.ra, s.de, s.pm_ra, s.pm_de, 20000);
        ASSERT_EQ(s.cal_ra, p.ra);
        ASSERT_EQ(s.cal_de, p.de);
    }
}

// ---- the radial-velocity table -------------------------------------------------

std::string table_line(const std::string& hip, const std::string& velocity)
{
    // Both fields are right-aligned in a line of blanks: the HIP number ends before offset 6 and
    // the velocity before offset 105, so "-22.6" fills offsets 100 to 104. An empty velocity
    // leaves its field blank. A HIP number longer than six characters would wrap the unsigned
    // offset and make replace() throw.
    std::string line(140, ' ');
    line.replace(6 - hip.size(), hip.size(), hip);
    line.replace(105 - velocity.size(), velocity.size(), velocity);
    return line;
}

TEST(RadialVelocities, ReadsTheVelocityColumnAndLeavesBlanksOut)
{
    const auto table = RadialVelocities::parse(
        table_line("88", "8.0") + "\n" + table_line("107", "") + "\n" + table_line("122", "-22.6") + "\n", "rv.txt");
    // The blank velocity of HIP 107 creates no entry, so of() returns an empty optional for it,
    // which callers can tell from a measured 0.0.
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.of(88), 8.0);
    EXPECT_EQ(table.of(122), -22.6);
    EXPECT_FALSE(table.of(107));
    EXPECT_EQ(RadialVelocities::shipped().of(kArcturus), -5.2);
}

TEST(RadialVelocities, AMalformedTableNamesTheFileAndLine)
{
    // The faults are text in the velocity field, a short line, a bad HIP number and a repeated
    // one, which is reported at its second appearance. The final lines have no newline and must be
    // read all the same.
    const std::pair<std::string, std::string> cases[] = {
        {table_line("88", "8.0") + "\n" + table_line("90", "fast"), "rv.txt: line 2: the radial velocity \"fast\""},
        {table_line("88", "8.0") + "\nshort line", "rv.txt: line 2: too short"},
        {table_line("x1", "8.0"), "rv.txt: line 1: the HIP number"},
        {table_line("88", "8.0") + "\n" + table_line("88", "1.0"), "rv.txt: line 2: HIP 88 again"},
    };
    for (const auto& [text, message] : cases) {
        try {
            RadialVelocities::parse(text, "rv.txt");
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << message;
        } catch (const Error& error) {
            // Searching from position 0 anchors the text to the start of the message; what follows
            // it may vary.
            EXPECT_EQ(std::string(error.what()).rfind(message, 0), 0u) << error.what();
        }
    }
}

}  // namespace
}  // namespace orvane
