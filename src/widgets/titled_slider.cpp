/*
 * Maps a range of doubles onto an integer slider whose position n stands for from_ + n *
 * resolution_. Moves by the user and calls by the program meet in change_value, which stores the
 * value, redraws and then emits value_changed if it differs. update_display writes the position
 * back with the slider's signals blocked, so the two directions do not feed each other. The
 * resolution is a divisor throughout and must not be zero.
 */
#include "titled_slider.h"

#include "toolkit_colours.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// Room for the title and the value above the trough.
constexpr int minimum_slider_width = 220;

// The decimals needed to write multiples of `resolution` exactly (0.5 -> 1).
int decimals_of(double resolution)
{
    int decimals = 0;
    double scaled = resolution;
    // Multiplies by ten until the number is whole within a small tolerance, as binary fractions
    // are rarely exact: 0.25 goes to 2.5, then 25, giving 2. The limit of 6 ends the loop for a
    // value such as 1/3.
    while (decimals < 6 && std::abs(scaled - std::round(scaled)) > 1e-9 * std::max(1.0, scaled)) {
        scaled *= 10;
        ++decimals;
    }
    return decimals;
}

}  // namespace

TitledSlider::TitledSlider(const QString& title, double from, double to, double resolution, QWidget* parent)
    : QWidget(parent),
      from_(from),
      to_(to),
      resolution_(resolution),
      value_(from),
      decimals_(decimals_of(resolution)),
      title_label_(new QLabel(title)),
      value_label_(new QLabel),
      slider_(new QSlider(Qt::Horizontal))
{
    keep_toolkit_colours(*this);
    slider_->setMinimumWidth(minimum_slider_width);
    slider_->setSingleStep(1);
    // QSlider's page step is 10 by default; with 1, a click in the trough moves by a single
    // resolution step, like an arrow key.
    slider_->setPageStep(1);
    auto* heading = new QHBoxLayout;
    heading->addWidget(title_label_);
    heading->addStretch(1);
    heading->addWidget(value_label_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(0);
    column->addLayout(heading);
    column->addWidget(slider_);
    connect(slider_, &QSlider::valueChanged, this, &TitledSlider::take_slider_position);
    update_display();
}

QString TitledSlider::title() const
{
    return title_label_->text();
}

QString TitledSlider::value_text() const
{
    return QString::number(value_, 'f', decimals_);
}

int TitledSlider::steps() const
{
    // Rounding matters because 0.3 / 0.1 falls just below 3 in doubles and a plain cast would lose
    // a step. Reversed bounds give 0 steps, which leaves from_ as the only value.
    return std::max(0, static_cast<int>(std::lround((to_ - from_) / resolution_)));
}

double TitledSlider::snapped(double value) const
{
    // With from 0, to 10 and resolution 0.5, a value of 4.3 is 8.6 steps, rounds to 9 and gives
    // 4.5; 12 is 24 steps, is clamped to 20 and gives 10.
    const long step = std::lround((value - from_) / resolution_);
    return from_ + static_cast<double>(std::clamp(step, 0L, static_cast<long>(steps()))) * resolution_;
}

void TitledSlider::set_value(double value)
{
    change_value(snapped(value));
}

void TitledSlider::set_range(double from, double to)
{
    from_ = from;
    to_ = to;
    // The new bounds must be stored first, since snapped reads them. This runs even if the value
    // stays the same, because the slider's range has to be redrawn.
    change_value(snapped(value_));
}

void TitledSlider::take_slider_position(int position)
{
    change_value(from_ + position * resolution_);
}

void TitledSlider::change_value(double value)
{
    // Exact comparison works here because snapped and take_slider_position compute a step's value
    // by the same formula. The signal goes out last, when value and display already agree.
    const bool changed = value != value_;
    value_ = value;
    update_display();
    if (changed) {
        emit value_changed(value_);
    }
}

void TitledSlider::update_display()
{
    // Without the blocker setRange could change the value. With resolution 1 and value 8, moving
    // the bounds from 0..10 to 5..10 clamps position 8 to 5, which would come back as value 10
    // before setValue could place it at 3.
    const QSignalBlocker quiet(slider_);
    slider_->setRange(0, steps());
    slider_->setValue(static_cast<int>(std::lround((value_ - from_) / resolution_)));
    value_label_->setText(value_text());
}

}  // namespace orvane
