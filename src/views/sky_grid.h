#pragma once

#include "sky_chart.h"

#include <QFont>
#include <QRectF>

#include <vector>

class QGraphicsItem;

namespace orvane {

// Adds lines of right ascension and declination across the chart, at round
// steps that give a handful of each for its field, as children of `parent`.
// Each declination line is labelled near the chart's left edge ("+50°"),
// each line of right ascension near its bottom edge ("11h", "11h30m").
// Returns the boxes its labels take.
std::vector<QRectF> add_sky_grid(QGraphicsItem& parent, const SkyChart& chart, const QFont& font);

}  // namespace orvane
