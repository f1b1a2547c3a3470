#include "status_row.h"

#include "toolkit_colours.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QProgressBar>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <QTimer>

#include <algorithm>

namespace orvane {

namespace {

constexpr int bar_length = 100;
constexpr int animation_period_ms = 10;

// An indeterminate bar whose block moves to and fro one pixel per tick of
// its own 10 ms timer, so the pace does not depend on the widget style.
class MovingBar : public QProgressBar {
public:
    MovingBar()
    {
        timer_.setInterval(animation_period_ms);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { advance(); });
    }

    QTimer& timer() { return timer_; }

protected:
    void showEvent(QShowEvent* event) override
    {
        QProgressBar::showEvent(event);
        timer_.start();
    }
    void hideEvent(QHideEvent* event) override
    {
        timer_.stop();
        QProgressBar::hideEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QStyleOptionProgressBar frame;
        initStyleOption(&frame);
        style()->drawControl(QStyle::CE_ProgressBarGroove, &frame, &painter, this);
        const int block = std::max(4, width() / 5);
        const int travel = std::max(1, width() - block - 2);
        const int step = tick_ % (2 * travel);
        const int left = 1 + (step < travel ? step : 2 * travel - step);
        painter.fillRect(QRect(left, 1, block, height() - 2), palette().color(QPalette::Highlight));
    }

private:
    void advance()
    {
        ++tick_;
        update();
    }

    QTimer timer_;
    int tick_ = 0;
};

QLabel* coloured_label(const QString& text, const QColor& colour)
{
    auto* label = new QLabel(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

}  // namespace

StatusRow::StatusRow(QWidget* parent)
    : QWidget(parent),
      progress_bar_(new MovingBar),
      label_complete_(coloured_label(QStringLiteral("Complete!"), QColor("green"))),
      label_failure_(coloured_label(QString(), QColor("red"))),
      label_cancelled_(new QLabel(QStringLiteral("Cancelled")))
{
    // A range of (0, 0) makes the bar indeterminate: a block moving to and fro.
    keep_toolkit_colours(*this);
    progress_bar_->setRange(0, 0);
    progress_bar_->setTextVisible(false);
    progress_bar_->setFixedWidth(bar_length);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : parts()) {
        row->addWidget(widget, 0, Qt::AlignCenter);
    }
    clear();
}

std::array<QWidget*, 4> StatusRow::parts() const
{
    return {progress_bar_, label_complete_, label_failure_, label_cancelled_};
}

const QTimer& StatusRow::animation() const
{
    return static_cast<MovingBar*>(progress_bar_)->timer();
}

void StatusRow::show_running()
{
    show_only(progress_bar_, State::Running);
}

void StatusRow::show_complete()
{
    show_only(label_complete_, State::Complete);
}

void StatusRow::show_failure(const QString& message)
{
    label_failure_->setText(message);
    show_only(label_failure_, State::Failed);
}

void StatusRow::show_cancelled()
{
    show_only(label_cancelled_, State::Cancelled);
}

void StatusRow::clear()
{
    show_only(nullptr, State::Empty);
}

void StatusRow::show_only(QWidget* shown, State state)
{
    for (QWidget* widget : parts()) {
        widget->setVisible(widget == shown);
    }
    state_ = state;
}

}  // namespace orvane
