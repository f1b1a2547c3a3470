#include "search/specified/record_text.h"
#include "search/specified/hit_counter.h"
#include "search/specified/match_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvane {
namespace {

TEST(RecordText, WritesEachKindOfValue)
{
    const struct {
        double value;
        const char* text;
    } doubles[] = {{2.0, "2.0"},
                   {0.25, "0.25"},
                   {0.1 + 0.2, "0.30000000000000004"},
                   {0.0001, "0.0001"},
                   {0.000099, "9.9e-05"},
                   {0.000015, "1.5e-05"},
                   {1e15, "1000000000000000.0"},
                   {1e16, "1e+16"},
                   {-104.74356283647074, "-104.74356283647074"},
                   {0.0, "0.0"},
                   {-0.0, "-0.0"}};
    for (const auto& c : doubles) {
        EXPECT_EQ(RecordText().number("Diff_d", c.value).str(), std::string("{'Diff_d': ") + c.text + "}");
    }
    EXPECT_EQ(RecordText().integer("Matches", 0).str(), "{'Matches': 0}");
    EXPECT_EQ(RecordText().integer("Matches", 7).text("Marker 1", "101").str(), "{'Matches': 7, 'Marker 1': '101'}");
    EXPECT_EQ(RecordText().str(), "{}");
}

// Master 101 with neighbours 202, 303 and 404; a four-marker pattern whose
// normalizer marker is marker 2.
class ExampleRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        map.stars = {Star{101}, Star{202}, Star{303}, Star{404}};
        map.set_tables(3, {1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1, 2}, std::vector<double>(12, 1.0),
                       std::vector<double>(12, 0.0));
        pattern = SearchPattern{{"2", "3", "4"}, {1.0, 1.5, 2.0}, {0.0, 10.0, 20.0}};
    }

    Map map;
    SearchPattern pattern;
};

TEST_F(ExampleRecord, CountsHitsInOrderWithTextAndDebugLines)
{
    const MatchComparison comparison(map, pattern, 3.9, 0.4);
    HitCounter counter(comparison, true);
    SearchOutput out;
    counter.begin(0, 0);
    counter.count(2, 2, {0.004181879815697842, 0.01045979430926991}, out.debug_text);
    counter.count(1, 1, {0.005327469915158867, -0.08617402898413218}, out.debug_text);
    counter.finish(out);

    ASSERT_EQ(out.records.size(), 1u);
    EXPECT_EQ(match_record_text(out.records[0], counter.entries(), map, pattern),
              "{'Matches': 2, 'Diff_d': 0.009509349730856709, 'Diff_a': 0.09663382329340209, 'Marker 1': '101', "
              "'Marker 2': '202', 'Marker 4': '404', 'Marker 3': '303'}");
    EXPECT_EQ(out.debug_text,
              "Master: 101, Normalizer: 202, Target: 404, Difference distance: 0.004181879815697842, Difference "
              "angle: 0.01045979430926991, Marker: 4\r\n"
              "Master: 101, Normalizer: 202, Target: 303, Difference distance: 0.005327469915158867, Difference "
              "angle: -0.08617402898413218, Marker: 3\r\n");
}

TEST_F(ExampleRecord, IncompleteRecordsAreDroppedButTheirDebugLinesStay)
{
    const MatchComparison comparison(map, pattern, 3.9, 0.4);
    HitCounter counter(comparison, true);
    SearchOutput out;
    counter.begin(0, 1);
    counter.count(1, 0, {-0.5, 0.25}, out.debug_text);
    counter.finish(out);
    EXPECT_TRUE(out.records.empty());
    EXPECT_EQ(out.debug_text,
              "Master: 101, Normalizer: 303, Target: 202, Difference distance: -0.5, Difference "
              "angle: 0.25, Marker: 3\r\n");
}

TEST_F(ExampleRecord, ARecordWithoutHitsShowsIntegerZeros)
{
    EXPECT_EQ(match_record_text(MatchRecord{0, 1, 0, 0, 0.0, 0.0}, {}, map, pattern),
              "{'Matches': 0, 'Diff_d': 0, 'Diff_a': 0}");
}

}  // namespace
}  // namespace orvane
