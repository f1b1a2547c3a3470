#include "widgets/status_row.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>

namespace orvane {

class StatusRowTest : public QObject {
    Q_OBJECT

private slots:
    void shows_one_part_at_a_time_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("bar");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("failure");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("empty") << int(StatusRow::State::Empty) << false << false << false << false;
        QTest::newRow("running") << int(StatusRow::State::Running) << true << false << false << false;
        QTest::newRow("complete") << int(StatusRow::State::Complete) << false << true << false << false;
        QTest::newRow("failed") << int(StatusRow::State::Failed) << false << false << true << false;
        QTest::newRow("cancelled") << int(StatusRow::State::Cancelled) << false << false << false << true;
    }

    void shows_one_part_at_a_time()
    {
        QFETCH(int, state);
        QFETCH(bool, bar);
        QFETCH(bool, complete);
        QFETCH(bool, failure);
        QFETCH(bool, cancelled);
        StatusRow row;
        row.show();
        row.show_running();  // every state is reachable from any other
        switch (StatusRow::State(state)) {
            case StatusRow::State::Empty:
                row.clear();
                break;
            case StatusRow::State::Running:
                row.show_running();
                break;
            case StatusRow::State::Complete:
                row.show_complete();
                break;
            case StatusRow::State::Failed:
                row.show_failure("Failed: bad map");
                break;
            case StatusRow::State::Cancelled:
                row.show_cancelled();
                break;
        }
        QCOMPARE(int(row.state()), state);
        QCOMPARE(row.progress_bar()->isVisible(), bar);
        QCOMPARE(row.label_complete()->isVisible(), complete);
        QCOMPARE(row.label_failure()->isVisible(), failure);
        QCOMPARE(row.label_cancelled()->isVisible(), cancelled);
    }

    void bar_is_a_short_indeterminate_one()
    {
        StatusRow row;
        QCOMPARE(row.progress_bar()->width(), 100);
        QCOMPARE(row.progress_bar()->minimum(), 0);
        QCOMPARE(row.progress_bar()->maximum(), 0);
        QCOMPARE(row.progress_bar()->orientation(), Qt::Horizontal);
    }

    void labels_say_complete_in_green_and_failures_in_red()
    {
        StatusRow row;
        row.show_failure("Failed: bad map");
        QCOMPARE(row.label_complete()->text(), QString("Complete!"));
        QCOMPARE(row.label_complete()->palette().color(QPalette::WindowText), QColor("green"));
        QCOMPARE(row.label_failure()->text(), QString("Failed: bad map"));
        QCOMPARE(row.label_failure()->palette().color(QPalette::WindowText), QColor("red"));
    }
};

}  // namespace orvane

QTEST_MAIN(orvane::StatusRowTest)
#include "status_row_test.moc"
