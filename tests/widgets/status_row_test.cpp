#include "widgets/status_row.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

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

    void progress_text_data()
    {
        QTest::addColumn<qulonglong>("done");
        QTest::addColumn<qulonglong>("total");
        QTest::addColumn<qint64>("elapsed_ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing done") << 0ull << 121ull << qint64(5000) << "0/121";
        QTest::newRow("below 5 %") << 6ull << 121ull << qint64(5000) << "6/121";
        QTest::newRow("at 5 %") << 5ull << 100ull << qint64(1000) << "5/100, about 19 s left";
        QTest::newRow("seconds round up") << 50ull << 100ull << qint64(1500) << "50/100, about 2 s left";
        QTest::newRow("under a second") << 99ull << 100ull << qint64(1000) << "99/100, about 1 s left";
        QTest::newRow("minutes") << 10ull << 100ull << qint64(20000) << "10/100, about 3 min left";
        QTest::newRow("hours") << 10ull << 100ull << qint64(600000) << "10/100, about 1 h 30 min left";
        QTest::newRow("all done") << 121ull << 121ull << qint64(5000) << "121/121";
    }

    void progress_text()
    {
        QFETCH(qulonglong, done);
        QFETCH(qulonglong, total);
        QFETCH(qint64, elapsed_ms);
        QFETCH(QString, text);
        QCOMPARE(StatusRow::progress_text(done, total, elapsed_ms), text);
    }

    // A count turns the moving bar into a filling one with its label; the
    // next run starts moving again, and a count outside a run is ignored.
    void a_count_fills_the_bar_while_running()
    {
        StatusRow row;
        row.show();
        row.show_progress(3, 10);
        QVERIFY(!row.progress_bar()->isVisible());
        row.show_running();
        QVERIFY(row.animation().isActive());
        QVERIFY(!row.label_progress()->isVisible());
        row.show_progress(3, 10);
        QCOMPARE(row.progress_bar()->maximum(), 10);
        QCOMPARE(row.progress_bar()->value(), 3);
        QVERIFY(!row.animation().isActive());
        QVERIFY(row.label_progress()->isVisible());
        QVERIFY(row.label_progress()->text().startsWith("3/10"));
        row.show_cancelled();
        QVERIFY(!row.label_progress()->isVisible());
        row.show_running();
        QCOMPARE(row.progress_bar()->maximum(), 0);
        QVERIFY(row.animation().isActive());
        // A total beyond an int's reach is scaled; the count stays exact.
        row.show_progress(3'000'000'000ull, 6'000'000'000ull);
        QCOMPARE(row.progress_bar()->value() * 2, row.progress_bar()->maximum());
        QCOMPARE(row.label_progress()->text().left(21), QString("3000000000/6000000000"));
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
