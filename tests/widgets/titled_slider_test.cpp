/*
 * Checks a slider with a title that maps real values onto the whole steps of an inner QSlider.
 * Position 0 is the lower bound and each step adds one resolution, so value = from + position *
 * resolution. Values set from code are clamped and snapped, moves of the inner slider come back as
 * values, and value_changed is expected only when the value really changes.
 */
#include "widgets/titled_slider.h"

#include <QSignalSpy>
#include <QSlider>
#include <QTest>

namespace orvane {

class TitledSliderTest : public QObject {
    Q_OBJECT

private slots:
    void snaps_values_to_the_resolution_within_the_bounds_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("resolution");
        QTest::addColumn<double>("set");
        QTest::addColumn<double>("expected");
        QTest::addColumn<QString>("text");
        QTest::newRow("half steps") << 1.0 << 6.5 << 0.5 << 4.5 << 4.5 << "4.5";
        // 4.7 lies 3.7 above the lower bound, which is 7.4 steps of 0.5. That rounds to 7 steps,
        // and 1.0 + 7 * 0.5 = 4.5.
        QTest::newRow("rounded to the nearest half") << 1.0 << 6.5 << 0.5 << 4.7 << 4.5 << "4.5";
        // The decimals follow the resolution and not the value: steps of 0.5 print 3.0, while the
        // whole-number steps below print no decimals.
        QTest::newRow("whole value of a half-step slider") << 1.0 << 6.5 << 0.5 << 3.0 << 3.0 << "3.0";
        QTest::newRow("thousands") << 0.0 << 60000.0 << 1000.0 << 60000.0 << 60000.0 << "60000";
        QTest::newRow("below the bounds") << 500.0 << 60000.0 << 500.0 << 0.0 << 500.0 << "500";
        QTest::newRow("above the bounds") << 0.0 << 60000.0 << 1000.0 << 99999.0 << 60000.0 << "60000";
    }

    void snaps_values_to_the_resolution_within_the_bounds()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, resolution);
        QFETCH(double, set);
        QFETCH(double, expected);
        QFETCH(QString, text);
        TitledSlider slider("Title", from, to, resolution);
        slider.set_value(set);
        QCOMPARE(slider.value(), expected);
        QCOMPARE(slider.value_text(), text);
    }

    void shows_its_title_and_starts_at_its_lower_bound()
    {
        TitledSlider slider("Step Size", 500, 60000, 500);
        QCOMPARE(slider.title(), QString("Step Size"));
        QCOMPARE(slider.value(), 500.0);
        QCOMPARE(slider.slider()->orientation(), Qt::Horizontal);
    }

    void user_moves_change_the_value_and_are_reported()
    {
        TitledSlider slider("Magnitude", 1.0, 6.5, 0.5);
        QSignalSpy changes(&slider, &TitledSlider::value_changed);
        // Moves the inner slider directly, as a drag would, so the report has to come through its
        // signal and not through set_value.
        slider.slider()->setValue(7);  // seven steps of 0.5 above 1.0
        QCOMPARE(slider.value(), 4.5);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).at(0).toDouble(), 4.5);
        slider.set_value(4.5);  // no change, no report
        QCOMPARE(changes.size(), 1);
    }

    void new_bounds_bring_the_value_back_into_them()
    {
        TitledSlider slider("Final Year (ybp)", 0, 60000, 1000);
        slider.set_value(5000);
        // Created after set_value so that the move to 5000 is not counted, only what the new
        // ranges cause.
        QSignalSpy changes(&slider, &TitledSlider::value_changed);
        // 5000 falls below the new bound and is raised to 10000, which counts as a change and is
        // reported once. The slider now has (60000 - 10000) / 1000 = 50 steps, and the value sits
        // at step 0.
        slider.set_range(10000, 60000);
        QCOMPARE(slider.value(), 10000.0);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(slider.slider()->maximum(), 50);
        QCOMPARE(slider.slider()->value(), 0);
        slider.set_range(0, 60000);  // the value fits: it stays
        QCOMPARE(slider.value(), 10000.0);
        // The same value is now step 10, since steps count from the new lower bound 0. The inner
        // slider has to move without a report, because the value itself did not change.
        QCOMPARE(slider.slider()->value(), 10);
        QCOMPARE(changes.size(), 1);
    }
};

}  // namespace orvane

QTEST_MAIN(orvane::TitledSliderTest)
#include "titled_slider_test.moc"
