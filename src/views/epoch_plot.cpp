// The epoch curve of an atlas search, drawn with the graphics view
// framework like the other views, so that the page shows it, and the
// command line renders it to PNG or SVG, through the same code.
#include "views/epoch_plot.h"

#include "common/error.h"
#include "views/axis_values.h"
#include "views/result_scenes.h"
#include "views/scene_text.h"

#include <QBrush>
#include <QCursor>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace orvane {
namespace {

// One epoch as the curve draws it.
struct EpochPoint {
    int ybp = 0;
    std::size_t complete_records = 0;
    std::optional<double> score;              // what the curve plots (best_epoch_score); none: no candidate
    std::optional<double> best_rms_fraction;  // the best candidate's fit, for its tooltip
};

std::vector<EpochPoint> epoch_points(const AtlasResult& result, bool by_chance)
{
    std::vector<EpochPoint> points;
    for (const AtlasEpoch& epoch : result.epochs) {
        EpochPoint point{epoch.ybp, epoch.complete_records, best_epoch_score(epoch, by_chance), std::nullopt};
        if (epoch.best && epoch.best->fit) point.best_rms_fraction = epoch.best->fit->rms_fraction;
        points.push_back(point);
    }
    return points;
}

// The scene in pixels (its natural export size) and the plot area in it.
constexpr double kWidth = 1000;
constexpr double kHeight = 520;
const QRectF kPlotArea(90, 70, kWidth - 180, kHeight - 150);
constexpr double kTickPixels = 13;
constexpr double kTitlePixels = 15;
constexpr int kMostTicks = 6;

const QColor kBackground(22, 27, 38);
const QColor kAxisColour(170, 180, 200);
const QColor kGridColour(90, 105, 130, 90);
const QColor kFitColour(255, 204, 64);
const QColor kRecordsColour(90, 125, 190, 70);
const QColor kRecordsText(140, 170, 220);
const QColor kBestColour(255, 96, 96);
const QColor kEmptyColour(150, 155, 165);

// Stacking order, bottom to top (labels go above all, see add_label).
enum Layer { GridLayer, Bars, Axes, Curve, Points, BestRing };

void tag(QGraphicsItem& item, SceneMark mark, std::optional<std::size_t> epoch = {})
{
    item.setData(kMarkKey, int(mark));
    if (epoch) item.setData(kEpochKey, qulonglong(*epoch));
}

// A round step of 1, 2 or 5 times a power of ten that cuts [0, span] into
// at most kMostTicks parts.
double tick_step(double span)
{
    if (!(span > 0)) return 1;
    const double power = std::pow(10.0, std::floor(std::log10(span / kMostTicks)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (span / (factor * power) <= kMostTicks) return factor * power;
    }
    return 10 * power;
}

// A whole number with a space between groups of three digits: "12 000".
// Taken as a double, so that no count or tick value is out of its range.
QString grouped(double value)
{
    QString digits = QString::number(std::abs(value), 'f', 0);
    for (qsizetype place = digits.size() - 3; place > 0; place -= 3) digits.insert(place, QLatin1Char(' '));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

QString percent(double fraction)
{
    const double value = 100 * fraction;
    return QString::number(value, 'f', value < 10 ? 1 : 0) + " %";
}

// `value` to `decimals` places, never a minus before a zero ("-0.0").
QString fixed_text(double value, int decimals)
{
    const QString text = QString::number(value, 'f', decimals);
    return text.toDouble() == 0 ? QString::number(0.0, 'f', decimals) : text;
}

// A log10 E to one decimal: "-14.2".
QString log10_text(double value)
{
    return fixed_text(value, 1);
}

// What the curve plots, in its units: log10 E, or a version 1 result's fit.
struct ScoreUnits {
    bool by_chance;

    QString operator()(double score) const { return by_chance ? log10_text(score) : percent(score); }

    // A point's tooltip: its epoch, its score and, beside log10 E, the fit.
    QString point_text(const EpochPoint& epoch) const
    {
        if (!by_chance) return QStringLiteral("%1 BP: best fit %2").arg(grouped(epoch.ybp), percent(*epoch.score));
        QString text = QStringLiteral("%1 BP: best log10 E %2").arg(grouped(epoch.ybp), log10_text(*epoch.score));
        if (epoch.best_rms_fraction) text += QStringLiteral(", fit %1").arg(percent(*epoch.best_rms_fraction));
        return text;
    }

    QString best_text(const EpochPoint& epoch) const
    {
        return QStringLiteral("best: %1 BP, %2%3")
            .arg(grouped(epoch.ybp), by_chance ? QStringLiteral("log10 E ") : QString(), (*this)(*epoch.score));
    }
};
// The text of a tick of a log10 E axis ticked at `step`: as many decimals
// as the step has ("-14", "-2.5").
std::function<QString(double)> tick_text(double step)
{
    const int decimals = std::clamp(int(std::ceil(-std::log10(step) - 1e-9)), 0, 15);
    return [decimals](double value) { return fixed_text(value, decimals); };
}

// A linear map from data values to scene coordinates along one axis;
// ticks stand between `first_tick` and `last_tick`.
struct AxisScale {
    double low;
    double high;
    double from;  // scene coordinate of `low`
    double to;    // scene coordinate of `high`
    double first_tick = low;
    double last_tick = high;

    double operator()(double value) const { return from + (value - low) / (high - low) * (to - from); }

    // Where a data value is drawn: a value beyond the axis (one that the
    // axis fell back from, see value_axis) stands at its end, so that every
    // mark stays on the plot.
    double pinned(double value) const { return (*this)(std::isnan(value) ? low : std::clamp(value, low, high)); }
};

// The time axis: present (the smallest ybp) at the left, with a margin on
// both sides so that the first and last epochs stand clear of the axes.
AxisScale time_axis(std::span<const EpochPoint> epochs)
{
    const auto [first, last] = std::minmax_element(
        epochs.begin(), epochs.end(), [](const EpochPoint& a, const EpochPoint& b) { return a.ybp < b.ybp; });
    const double span = std::max(1000.0, double(last->ybp) - first->ybp);
    const double margin = 0.03 * span;
    const double middle = (double(first->ybp) + last->ybp) / 2;
    return {middle - span / 2 - margin, middle + span / 2 + margin, kPlotArea.left(),
            kPlotArea.right(),          middle - span / 2,          middle + span / 2};
}

// A vertical axis with its tick step.
struct SteppedAxis {
    AxisScale scale;
    double step;
};

// A vertical axis from 0 to a round value at or above `largest`, ticked at
// `step`. When those numbers make no axis of a handful of ticks (a largest
// value or a step that is not finite, a step that fell to zero or below
// the normal range), the axis from 0 to `fallback_step`, as for a largest
// value of 0.
SteppedAxis value_axis(double largest, double step, double fallback_step)
{
    const double top = std::max(step, std::ceil(largest / step) * step);
    if (!std::isnormal(step) || step < 0 || !std::isfinite(top) || top / step > kMostTicks + 1) {
        return {{0, fallback_step, kPlotArea.bottom(), kPlotArea.top()}, fallback_step};
    }
    return {{0, top, kPlotArea.bottom(), kPlotArea.top()}, step};
}

// A vertical axis over the round multiples of a step that hold [low, high]
// (at least one step tall), for values of either sign: the chance counts'
// log10 E. When the values make no axis of a handful of ticks (a bound not
// finite, a span that overflows, a step lost in the values' digits), the
// axis of `fallback`, the values pinned at its ends.
SteppedAxis span_axis(double low, double high, const SteppedAxis& fallback)
{
    const double step = tick_step(high - low);
    const double bottom = std::floor(low / step) * step;
    const double top = std::max(bottom + step, std::ceil(high / step) * step);
    if (!std::isnormal(step) || !std::isfinite(bottom) || !std::isfinite(top) || bottom + step == bottom ||
        top - step == top || (top - bottom) / step > kMostTicks + 2) {
        return fallback;
    }
    return {{bottom, top, kPlotArea.bottom(), kPlotArea.top()}, step};
}

// The axis of the curve's scores: log10 E over the range of the epochs'
// (-10 to 0 when none makes an axis), or a version 1 result's fits from 0.
SteppedAxis score_axis(std::span<const EpochPoint> epochs, bool by_chance)
{
    double least = std::numeric_limits<double>::infinity();
    double largest = by_chance ? -least : 0;
    for (const EpochPoint& epoch : epochs) {
        if (!epoch.score) continue;
        least = std::min(least, *epoch.score);
        largest = std::max(largest, *epoch.score);
    }
    if (by_chance) return span_axis(least, largest, {{-10, 0, kPlotArea.bottom(), kPlotArea.top()}, 2});
    // Fits in round steps of percent; 0 to 1 % when no step holds them.
    return value_axis(largest * 1.1, tick_step(110 * largest) / 100, 0.01);
}

QGraphicsLineItem* add_line(QGraphicsItem& parent, QLineF line, const QPen& pen, Layer layer)
{
    auto* item = new QGraphicsLineItem(line, &parent);
    item->setPen(pen);
    item->setZValue(layer);
    tag(*item, SceneMark::GridLine);
    return item;
}

void add_time_axis(QGraphicsItem& plot, const AxisScale& time)
{
    const QFont font = label_font(kTickPixels);
    const QPen axis_pen(kAxisColour, 1.2);
    add_line(plot, {kPlotArea.bottomLeft(), kPlotArea.bottomRight()}, axis_pen, Axes);
    const double step = tick_step(time.last_tick - time.first_tick);
    for (const double value : multiples_between(time.first_tick, time.last_tick, step, 1e-9)) {
        const double x = time(value);
        add_line(plot, {x, kPlotArea.top(), x, kPlotArea.bottom()}, QPen(kGridColour, 1), GridLayer);
        add_line(plot, {x, kPlotArea.bottom(), x, kPlotArea.bottom() + 5}, axis_pen, Axes);
        add_label(plot, grouped(value), font, kAxisColour, {x, kPlotArea.bottom() + 5}, LabelSide::Below, 2);
    }
    add_label(plot, QStringLiteral("Years before present"), label_font(kTitlePixels), kAxisColour,
              {kPlotArea.center().x(), kPlotArea.bottom() + 32}, LabelSide::Below, 2);
}

// A vertical axis at one side of the plot: its line, ticks and their
// values, its title above it, and (for the left one) the grid.
struct ValueAxis {
    const SteppedAxis& axis;
    bool left;  // at the plot's left; else at its right
    QColor colour;
    QString title;
    std::function<QString(double)> text;
};

void add_value_axis(QGraphicsItem& plot, const ValueAxis& axis)
{
    const QFont font = label_font(kTickPixels);
    const QPen axis_pen(axis.colour, 1.2);
    const double x = axis.left ? kPlotArea.left() : kPlotArea.right();
    const double outward = axis.left ? -5 : 5;
    const LabelSide side = axis.left ? LabelSide::Left : LabelSide::Right;
    add_line(plot, {x, kPlotArea.bottom(), x, kPlotArea.top()}, axis_pen, Axes);
    const AxisScale& scale = axis.axis.scale;
    for (const double value : multiples_between(scale.low, scale.high, axis.axis.step, 1e-9)) {
        const double y = scale(value);
        if (axis.left) add_line(plot, {kPlotArea.left(), y, kPlotArea.right(), y}, QPen(kGridColour, 1), GridLayer);
        add_line(plot, {x + outward, y, x, y}, axis_pen, Axes);
        add_label(plot, axis.text(value), font, axis.colour, {x + outward, y}, side, 2);
    }
    // The title reads outward from above the axis's tick labels.
    add_label(plot, axis.title, label_font(kTitlePixels), axis.colour, {x + 12 * outward, kPlotArea.top() - 22},
              axis.left ? LabelSide::Right : LabelSide::Left, 0);
}

// A bar per epoch for its complete records, as wide as the epochs allow.
void add_record_bars(QGraphicsItem& plot, std::span<const EpochPoint> epochs, const AxisScale& time,
                     const AxisScale& records)
{
    const double width = std::clamp(0.5 * kPlotArea.width() / static_cast<double>(epochs.size()), 1.5, 18.0);
    for (std::size_t i = 0; i < epochs.size(); ++i) {
        const double x = time.pinned(epochs[i].ybp);
        const double top = records.pinned(static_cast<double>(epochs[i].complete_records));
        auto* bar = new QGraphicsRectItem(QRectF(x - width / 2, top, width, kPlotArea.bottom() - top), &plot);
        bar->setPen(Qt::NoPen);
        bar->setBrush(kRecordsColour);
        bar->setZValue(Bars);
        tag(*bar, SceneMark::EpochRecords, i);
        bar->setToolTip(QStringLiteral("%1 BP: %2 complete records")
                            .arg(grouped(epochs[i].ybp), grouped(static_cast<double>(epochs[i].complete_records))));
    }
}

// The score of each epoch's best candidate, joined where consecutive
// epochs both have one; an epoch without a candidate gets a grey cross on
// the time axis.
void add_fit_curve(QGraphicsItem& plot, std::span<const EpochPoint> epochs, const AxisScale& time, const AxisScale& fit,
                   const ScoreUnits& units)
{
    std::vector<std::size_t> order(epochs.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return epochs[a].ybp < epochs[b].ybp; });
    QPainterPath path;
    bool drawing = false;
    const double radius = epochs.size() > 60 ? 3 : 4.5;
    for (const std::size_t i : order) {
        const double x = time.pinned(epochs[i].ybp);
        if (!epochs[i].score) {
            drawing = false;
            const QPen cross(kEmptyColour, 1.5);
            tag(*add_line(plot, {x - 4, kPlotArea.bottom() - 4, x + 4, kPlotArea.bottom() + 4}, cross, Points),
                SceneMark::EpochEmpty, i);
            tag(*add_line(plot, {x - 4, kPlotArea.bottom() + 4, x + 4, kPlotArea.bottom() - 4}, cross, Points),
                SceneMark::EpochEmpty, i);
            continue;
        }
        const QPointF point(x, fit.pinned(*epochs[i].score));
        drawing ? path.lineTo(point) : path.moveTo(point);
        drawing = true;
        auto* dot =
            new QGraphicsEllipseItem(QRectF(point - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)), &plot);
        dot->setPen(QPen(kBackground, 1));
        dot->setBrush(kFitColour);
        dot->setZValue(Points);
        dot->setCursor(QCursor(Qt::PointingHandCursor));
        dot->setToolTip(units.point_text(epochs[i]));
        tag(*dot, SceneMark::EpochFit, i);
    }
    auto* curve = new QGraphicsPathItem(path, &plot);
    curve->setPen(QPen(kFitColour, 1.6));
    curve->setZValue(Curve);
    tag(*curve, SceneMark::Figure);
}

void add_best(QGraphicsItem& plot, const EpochPoint& epoch, std::size_t index, const AxisScale& time,
              const AxisScale& fit, const ScoreUnits& units)
{
    const QPointF point(time.pinned(epoch.ybp), fit.pinned(*epoch.score));
    constexpr double kRing = 9;
    auto* ring = new QGraphicsEllipseItem(QRectF(point - QPointF(kRing, kRing), QSizeF(2 * kRing, 2 * kRing)), &plot);
    ring->setPen(QPen(kBestColour, 2.2));
    ring->setBrush(Qt::NoBrush);
    ring->setZValue(BestRing);
    tag(*ring, SceneMark::BestEpoch, index);
    // Named at the top of the plot, joined to its ring by a thin line, so
    // that the words never cross the curve.
    const QString text = units.best_text(epoch);
    const QPointF top(point.x(), kPlotArea.top() + 4);
    if (point.y() - kRing > top.y() + 18) {
        QPen leader(kBestColour, 1, Qt::DashLine);
        add_line(plot, {top + QPointF(0, 18), point - QPointF(0, kRing)}, leader, BestRing);
    }
    const QFont font = label_font(kTitlePixels);
    const QPointF anchor = top + QPointF(0, 9);
    // Right of the line where the plot has room there (side_within), else left.
    const LabelSide side = side_within(kPlotArea, text, font, anchor, 4);
    add_label(plot, text, font, kBestColour, anchor, side, 4);
}

}  // namespace

std::optional<std::size_t> epoch_at(const QGraphicsScene& scene, QPointF scene_point)
{
    constexpr double kReach = 12;  // scene pixels either side of a point
    std::optional<std::size_t> nearest;
    double nearest_distance = kReach;
    for (const QGraphicsItem* item : scene.items()) {
        if (item->data(kMarkKey).toInt() != int(SceneMark::EpochFit) || !item->data(kEpochKey).isValid()) continue;
        const double distance = std::abs(item->mapToScene(item->boundingRect().center()).x() - scene_point.x());
        if (distance <= nearest_distance) {
            nearest_distance = distance;
            nearest = static_cast<std::size_t>(item->data(kEpochKey).toULongLong());
        }
    }
    return nearest;
}

std::unique_ptr<QGraphicsScene> make_epoch_scene(const AtlasResult& result)
{
    if (result.epochs.empty()) throw Error("the atlas result has no epoch to plot");
    const ScoreUnits units{bests_have_chance_counts(result)};
    const std::vector<EpochPoint> epochs = epoch_points(result, units.by_chance);
    auto scene = std::make_unique<QGraphicsScene>();
    scene->setBackgroundBrush(kBackground);
    scene->setSceneRect(0, 0, kWidth, kHeight);
    auto* plot = scene->addRect(QRectF(0, 0, kWidth, kHeight), Qt::NoPen, kBackground);

    std::size_t most_records = 0;
    for (const EpochPoint& epoch : epochs) most_records = std::max(most_records, epoch.complete_records);
    const AxisScale time = time_axis(epochs);
    const SteppedAxis fit = score_axis(epochs, units.by_chance);
    const double most = static_cast<double>(most_records);
    const SteppedAxis records = value_axis(most, std::max(1.0, tick_step(most)), 1);

    add_time_axis(*plot, time);
    add_value_axis(*plot, {fit, true, kFitColour,
                           units.by_chance ? QStringLiteral("Best log10 E (chance count; lower is better)")
                                           : QStringLiteral("Best fit (rms, % of the pattern's size)"),
                           units.by_chance ? tick_text(fit.step) : std::function<QString(double)>(percent)});
    add_value_axis(*plot, {records, false, kRecordsText, QStringLiteral("Complete records"), grouped});
    add_record_bars(*plot, epochs, time, records.scale);
    add_fit_curve(*plot, epochs, time, fit.scale, units);
    if (const AtlasEpoch* best = best_epoch(result)) {
        const auto index = static_cast<std::size_t>(best - result.epochs.data());
        add_best(*plot, epochs[index], index, time, fit.scale, units);
    }
    return scene;
}

}  // namespace orvane
