#include "results/stellarium_script.h"

#include "common/error.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

SidecarStar star(std::string marker, std::optional<std::int32_t> hip, std::string label)
{
    SidecarStar s;
    s.marker = std::move(marker);
    s.hip = hip;
    s.label = std::move(label);
    return s;
}

TEST(StellariumDate, TakesThePresentAsJ2000InAstronomicalYears)
{
    const std::pair<int, std::string> cases[] = {
        {0, "2000-01-01T12:00:00"},     {1500, "0500-01-01T12:00:00"},  {2000, "0000-01-01T12:00:00"},
        {2001, "-0001-01-01T12:00:00"}, {4500, "-2500-01-01T12:00:00"}, {12000, "-10000-01-01T12:00:00"},
    };
    for (const auto& [ybp, date] : cases) EXPECT_EQ(stellarium_date(ybp), date) << ybp;
}

// The Plough 12,000 years ago seen from latitude 40: the first marker sits
// on no star, so the script selects the second marker's Dubhe.
TEST(StellariumScript, SelectsTheFirstMatchedStarAtTheEpochAndLatitude)
{
    SidecarMap map;
    map.ybp = 12000;
    map.latitude = 40;
    SidecarCandidate candidate;
    candidate.rank = 3;
    candidate.stars = {star("1", std::nullopt, ""), star("2", 54061, "Dubhe (α UMa)"),
                       star("3", 53910, "Merak (β UMa)")};
    EXPECT_EQ(stellarium_script(map, candidate),
              "// Candidate 3 of an Orvane search: 12000 years before present at latitude 40.\n"
              "// The present is J2000.0: the epoch is the year 2000 - 12000 = -10000 in astronomical numbering\n"
              "// (year 0 is 1 BC), on 1 January at 12:00 UTC. The longitude is 0: a map has none.\n"
              "// The first matched star: Dubhe (α UMa) (marker 2).\n"
              "core.setTimeRate(0);\n"
              "core.setObserverLocation(0, 40, 0, 0, \"Orvane map, latitude 40\");\n"
              "core.setDate(\"-10000-01-01T12:00:00\", \"utc\");\n"
              "core.selectObjectByName(\"HIP 54061\", true);\n"
              "StelMovementMgr.setFlagTracking(true);\n");
}

TEST(StellariumScript, RefusesACandidateWithoutAStar)
{
    SidecarCandidate candidate;
    candidate.rank = 7;
    candidate.stars = {star("1", std::nullopt, "")};
    try {
        stellarium_script(SidecarMap{}, candidate);
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "candidate 7: no marker found a star to select");
    }
}

}  // namespace
}  // namespace orvane
