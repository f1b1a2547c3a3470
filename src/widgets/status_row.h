#pragma once

#include <QString>
#include <QWidget>

#include <array>

class QLabel;
class QProgressBar;
class QTimer;

namespace orvane {

// The status row of a page that runs a worker: empty at first, then either
// a moving 100-pixel indeterminate progress bar while the work runs, the
// green "Complete!" label when it has finished, a short red message when
// it failed, or "Cancelled" when the user stopped it. Exactly one of these (or none) is shown. The bar's block
// moves one step every 10 ms while it is shown.
//
// GUI thread only: a worker changes it through the GUI thread.
class StatusRow : public QWidget {
    Q_OBJECT

public:
    enum class State { Empty, Running, Complete, Failed, Cancelled };

    explicit StatusRow(QWidget* parent = nullptr);

    void show_running();
    void show_complete();
    void show_failure(const QString& message);
    void show_cancelled();
    void clear();

    State state() const { return state_; }
    QProgressBar* progress_bar() const { return progress_bar_; }
    QLabel* label_complete() const { return label_complete_; }
    QLabel* label_failure() const { return label_failure_; }
    QLabel* label_cancelled() const { return label_cancelled_; }
    // Drives the bar's block; active only while the bar is shown.
    const QTimer& animation() const;

private:
    std::array<QWidget*, 4> parts() const;
    void show_only(QWidget* shown, State state);

    State state_ = State::Empty;
    QProgressBar* progress_bar_;
    QLabel* label_complete_;
    QLabel* label_failure_;
    QLabel* label_cancelled_;
};

}  // namespace orvane
