#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QSlider;

namespace orvane {

// A horizontal slider with a title that shows its current value.
//
// Its values are `from` plus whole multiples of `resolution`, up to `to`;
// the bounds may change at any time, and the value is then brought back
// into them. `value_changed` is emitted for every change of the value,
// whether the user moved the slider or the program set the value or the
// bounds.
class TitledSlider : public QWidget {
    Q_OBJECT

public:
    TitledSlider(const QString& title, double from, double to, double resolution, QWidget* parent = nullptr);

    double value() const { return value_; }
    double from() const { return from_; }
    double to() const { return to_; }
    double resolution() const { return resolution_; }
    QString title() const;
    // The value as shown: as many decimals as the resolution has ("4.5", "1000").
    QString value_text() const;

    // Rounds to the nearest allowed value within the bounds.
    void set_value(double value);
    void set_range(double from, double to);

    QSlider* slider() const { return slider_; }

signals:
    void value_changed(double value);

private:
    int steps() const;
    double snapped(double value) const;
    void take_slider_position(int position);
    void update_display();
    void change_value(double value);

    double from_;
    double to_;
    double resolution_;
    double value_;
    int decimals_;
    QLabel* title_label_;
    QLabel* value_label_;
    QSlider* slider_;
};

}  // namespace orvane
