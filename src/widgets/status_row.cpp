#include "status_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>

namespace orvane {

namespace {

constexpr int bar_length = 100;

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
      progress_bar_(new QProgressBar),
      label_complete_(coloured_label(QStringLiteral("Complete!"), QColor("green"))),
      label_failure_(coloured_label(QString(), QColor("red")))
{
    // A range of (0, 0) makes the bar indeterminate: a block moving to and fro.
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

std::array<QWidget*, 3> StatusRow::parts() const
{
    return {progress_bar_, label_complete_, label_failure_};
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
