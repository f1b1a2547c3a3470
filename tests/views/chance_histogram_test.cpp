// The histogram of a chance test: every trial in one bar, the trials
// without candidate apart, the pattern's own statistic marked, its words as
// the title, whatever the numbers.
#include "views/chance_histogram.h"

#include "chance/chance_words.h"
#include "views/result_scenes.h"
#include "views/scene_marks.h"

#include <QGraphicsItem>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace orvane {
namespace {

constexpr double kNone = std::numeric_limits<double>::infinity();

using testing::marks;

// A bar's trials, as its tooltip counts them ("3 random patterns ...").
std::size_t trials_of(const QGraphicsItem& bar)
{
    return bar.toolTip().section(' ', 0, 0).toULongLong();
}

bool without_candidate(const QGraphicsItem& bar)
{
    return bar.toolTip().endsWith("without any verified candidate");
}

struct HistogramCase {
    const char* name;
    double observed;
    std::vector<double> bests;
    bool observed_on_none;  // the pattern has no candidate: its line stands on the bar apart
};

void PrintTo(const HistogramCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChanceHistogram : public ::testing::TestWithParam<HistogramCase> {};

TEST_P(ChanceHistogram, CountsEveryTrialOnceAndMarksThePattern)
{
    const ChanceTestRecord test = chance_test_record(GetParam().observed, 0, GetParam().bests);
    const auto scene = make_chance_histogram_scene(test, 7);
    std::size_t finite = 0;
    std::size_t none = 0;
    const QGraphicsItem* none_bar = nullptr;
    for (const QGraphicsItem* bar : marks(*scene, SceneMark::ChanceBar)) {
        if (without_candidate(*bar)) {
            none += trials_of(*bar);
            none_bar = bar;
        } else {
            finite += trials_of(*bar);
        }
    }
    ASSERT_NE(none_bar, nullptr) << "the bar apart is always drawn";
    EXPECT_EQ(none, test.without_candidate);
    EXPECT_EQ(finite + none, test.trials);
    const std::vector<QGraphicsItem*> observed = marks(*scene, SceneMark::ChanceObserved);
    ASSERT_EQ(observed.size(), 1u);
    const double x = observed[0]->sceneBoundingRect().center().x();
    const QRectF apart = none_bar->sceneBoundingRect();
    EXPECT_EQ(x > apart.left() && x < apart.right(), GetParam().observed_on_none) << x;
    EXPECT_TRUE(scene->sceneRect().contains(observed[0]->sceneBoundingRect().center()));
    bool titled = false;
    for (const QGraphicsItem* label : marks(*scene, SceneMark::Label)) {
        titled |= label->data(kTextKey).toString().toStdString() == chance_test_words(summary_of(test), 7);
    }
    EXPECT_TRUE(titled);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChanceHistogram,
                         ::testing::Values(HistogramCase{"Mixed", -3.5, {-4.25, 1.5, kNone, -1, -1.2}, false},
                                           HistogramCase{"NothingAnywhere", kNone, {kNone, kNone}, true},
                                           HistogramCase{"PatternAloneFound", -19.6, {kNone, kNone, kNone}, false},
                                           HistogramCase{"AllTied", 2, {2, 2, 2}, false},
                                           HistogramCase{"Extreme", -1e300, {1e300, -5, kNone}, false},
                                           HistogramCase{"NoTrials", -2, {}, false}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace orvane
