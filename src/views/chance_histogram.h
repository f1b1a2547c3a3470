#pragma once

#include "results/chance_test_record.h"

#include <QGraphicsScene>

#include <cstddef>
#include <memory>

namespace orvane {

// The histogram of a chance test: how many random patterns had their best
// log10 E in each bin (round bins of log10 E, lower fits better), a bar
// apart at the right for the trials without any verified candidate, and
// the real pattern's own statistic marked by a red line (on the bar apart
// when it has no candidate either), with the outcome in words
// (chance_test_words for `markers` markers) as its title. Bars carry
// SceneMark::ChanceBar, the line SceneMark::ChanceObserved. Statistics
// beyond +-10^6 are drawn at that bound, so that any file draws in bounded
// time. Draws a test of no trials as an empty plot.
std::unique_ptr<QGraphicsScene> make_chance_histogram_scene(const ChanceTestRecord& test, std::size_t markers);

}  // namespace orvane
