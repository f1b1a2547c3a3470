// The rules of the match search on small hand-made maps, for both methods.
#include "search/search_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

using testing::map_from_rows;
using testing::run_stage;
using testing::StageOutput;

// Runs each rule once per parameter, so the plain and the fast method, the latter on one and two
// threads, must all give the records and debug text written in the tests.
class MatchRules : public ::testing::TestWithParam<SearchSettings> {
protected:
    StageOutput run(const Map& map, const SearchPattern& pattern, double dist_dev, double ang_dev)
    {
        // Works on a copy of the parameter. Its zero tolerances are placeholders that each test
        // replaces, while the method and thread count are kept.
        SearchSettings settings = GetParam();
        settings.dist_dev = dist_dev;
        settings.ang_dev = ang_dev;
        settings.debug = true;
        return run_stage(map, pattern, settings);
    }
};

// Master 1 with neighbours 2 and 3 (distances 1 and d, angles 0 and a);
// the other stars' rows hold no hits.
Map one_master(double distance, double angle)
{
    // In the filler rows both distances are 1, so every normalised distance there is 1. A marker
    // at distance 2 then differs by exactly 1 and cannot fit while the tolerance is 1 or less,
    // which leaves master 1 as the only source of hits.
    return map_from_rows({1, 2, 3}, 2, {1, 2, 0, 2, 0, 1}, {1, distance, 1, 1, 1, 1}, {0, angle, 0, 0, 0, 0});
}

// Normalizer marker "2", then one compared marker "3".
SearchPattern one_marker(double distance, double angle)
{
    return SearchPattern{{"2", "3"}, {1.0, distance}, {0.0, angle}};
}

TEST_P(MatchRules, ADifferenceEqualToItsToleranceIsNoHit)
{
    const Map map = one_master(2.5, -0.25);  // star values 2.5 and 0.25 under normalizer 2
    const SearchPattern pattern = one_marker(2.0, 0.0);
    // The values are exact in binary, so 2.5 - 2.0 is precisely 0.5 and the comparison is a true
    // tie. nextafter gives the smallest larger tolerance, which must already accept the hit.
    EXPECT_TRUE(run(map, pattern, 0.5, 1).records.empty());
    EXPECT_EQ(run(map, pattern, std::nextafter(0.5, 1.0), 1).records.size(), 1u);
    EXPECT_TRUE(run(map, pattern, 1, 0.25).records.empty());
    EXPECT_EQ(run(map, pattern, 1, std::nextafter(0.25, 1.0)).records.size(), 1u);
}

TEST_P(MatchRules, AngleDifferencesAreNotWrapped)
{
    // Star angle 0 - 179.5 = -179.5 against the marker's 179.5: -359.0.
    const Map map = one_master(2, 179.5);
    const SearchPattern pattern = one_marker(2, 179.5);
    // The two angles are only one degree apart on the circle, but the search takes their plain
    // difference of 359. A tolerance of 359 ties with it and refuses, while 359.5 accepts.
    EXPECT_TRUE(run(map, pattern, 1, 359).records.empty());
    const StageOutput wide = run(map, pattern, 1, 359.5);
    ASSERT_EQ(wide.records.size(), 1u);
    EXPECT_EQ(wide.records[0],
              "{'Matches': 1, 'Diff_d': 0.0, 'Diff_a': 359.0, 'Marker 1': '1', 'Marker 2': '2', "
              "'Marker 3': '3'}");
}

TEST_P(MatchRules, StarAnglesAreWrappedOnce)
{
    // Normalizer at 170, target at -20: 190 wraps to -170.
    const Map map = map_from_rows({1, 2, 3}, 2, {1, 2, 0, 2, 0, 1}, {1, 2, 1, 1, 1, 1}, {170, -20, 0, 0, 0, 0});
    // The wrapped star angle -170 minus the marker's -170.25 is 0.25, inside the tolerance of 0.4.
    // Unwrapped, the difference would be 360.25 and there would be no hit.
    const StageOutput out = run(map, one_marker(2, -170.25), 1, 0.4);
    ASSERT_EQ(out.records.size(), 1u);
    EXPECT_EQ(out.debug,
              "Master: 1, Normalizer: 2, Target: 3, Difference distance: 0.0, Difference angle: 0.25, "
              "Marker: 3\r\n");
}

// Master 1 with neighbours 2, 3, 4 at distances 1, 2, 2 and angles 0, -10, -10.
// Markers 3 and 4 both fit star 3 and star 4; marker 5 fits the normalizer itself.
TEST_P(MatchRules, TheFirstTargetHoldsAMarkerAndOneStarMayServeSeveral)
{
    const Map map = map_from_rows({1, 2, 3, 4}, 3, {1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1, 2},
                                  {1, 2, 2, 9, 9, 9, 9, 9, 9, 9, 9, 9}, {0, -10, -10, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The offset of 0.0625 is exact in binary, so markers 3 and 4 add up to exactly 0.125 in
    // Diff_d. Rows filled with 9 normalise to distance 1 and angle 0, which fits marker 5 alone
    // and never completes a record.
    const SearchPattern pattern{{"2", "3", "4", "5"}, {1, 2.0625, 2.0625, 1}, {0, 10, 10, 0}};
    const StageOutput out = run(map, pattern, 0.1, 0.1);
    ASSERT_EQ(out.records.size(), 1u);
    EXPECT_EQ(out.records[0],
              "{'Matches': 3, 'Diff_d': 0.125, 'Diff_a': 0.0, 'Marker 1': '1', 'Marker 2': '2', "
              "'Marker 5': '2', 'Marker 3': '3', 'Marker 4': '3'}");
    // Every pair's normalizer fits marker 5; star 4 fits markers 3 and 4 too late to count.
    EXPECT_EQ(out.debug.substr(0, out.debug.find("Normalizer: 3")),
              "Master: 1, Normalizer: 2, Target: 2, Difference distance: 0.0, Difference angle: 0.0, Marker: 5\r\n"
              "Master: 1, Normalizer: 2, Target: 3, Difference distance: -0.0625, Difference angle: 0.0, Marker: 3\r\n"
              "Master: 1, Normalizer: 2, Target: 3, Difference distance: -0.0625, Difference angle: 0.0, Marker: 4\r\n"
              "Master: 1, ");
}

TEST_P(MatchRules, IncompleteRecordsAreDroppedAfterTheirDebugLines)
{
    const Map map = one_master(2, -10);
    // Star 3 normalises to distance 2 and angle 0 - (-10) = 10, which fits marker 3. No star comes
    // near distance 7, so marker 4 stays open and the record is incomplete, yet the hit's debug
    // line must remain.
    const SearchPattern pattern{{"2", "3", "4"}, {1, 2, 7}, {0, 10, 0}};
    const StageOutput out = run(map, pattern, 0.5, 0.5);
    EXPECT_TRUE(out.records.empty());
    EXPECT_EQ(out.debug,
              "Master: 1, Normalizer: 2, Target: 3, Difference distance: 0.0, Difference angle: 0.0, Marker: 3\r\n");
}

INSTANTIATE_TEST_SUITE_P(Methods, MatchRules,
                         ::testing::Values(SearchSettings{0, 0, true, SearchMethod::Plain, 1},
                                           SearchSettings{0, 0, true, SearchMethod::Fast, 1},
                                           SearchSettings{0, 0, true, SearchMethod::Fast, 2}),
                         [](const auto& test) {
                             // Builds the suffixes Plain1, Fast1 and Fast2. GoogleTest needs them
                             // to be unique and free of spaces, so another parameter with the same
                             // method and thread count would clash.
                             return std::string(test.param.method == SearchMethod::Plain ? "Plain" : "Fast") +
                                    std::to_string(test.param.threads);
                         });

}  // namespace
}  // namespace orvane
