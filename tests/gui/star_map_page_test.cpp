#include "gui/star_map_page.h"
#include "gui/app.h"
#include "support/captured_stream.h"
#include "support/catalogue_fixture.h"
#include "support/page_fixture.h"
#include "support/scratch_dir.h"
#include "widgets/status_row.h"
#include "widgets/titled_slider.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <iostream>
#include <memory>

namespace orvane {

namespace {

struct Setup : testing::PageFixture<StarMapPage> {
    Setup() : PageFixture("StarMapPage") {}

    void press_start() const { QTest::mouseClick(page->start_button(), Qt::LeftButton); }
    void wait_for_worker() const { QTRY_VERIFY_WITH_TIMEOUT(page->start_button()->isEnabled(), 60000); }
};

void write_small_catalogue()
{
    std::string text;
    for (int i = 0; i < 10; ++i) text += testing::still_star(100 + i, i * 36.0, 10.0 + i) + "\n";
    testing::write_text_file("hip_main.dat", text);
}

}  // namespace

class StarMapPageTest : public QObject {
    Q_OBJECT

private slots:
    void initial_values()
    {
        Setup s;
        QCOMPARE(s.page->mag_scale()->value(), 4.5);
        QCOMPARE(s.page->mag_scale()->title(), QString("Magnitude"));
        QCOMPARE(s.page->start_scale()->value(), 0.0);
        QCOMPARE(s.page->end_scale()->value(), 60000.0);
        QCOMPARE(s.page->step_scale()->value(), 500.0);
        QCOMPARE(s.page->step_scale()->from(), 500.0);
        QCOMPARE(s.page->position_entry()->text(), QString());
        QCOMPARE(s.page->neighbors_entry()->text(), QString("100"));
        QCOMPARE(s.page->status()->state(), StatusRow::State::Empty);
    }

    void field_validation_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("latitude 0") << "latitude"
                                    << "0"
                                    << "0";
        QTest::newRow("latitude 90") << "latitude"
                                     << "90"
                                     << "90";
        QTest::newRow("latitude 9 then 5") << "latitude"
                                           << "95"
                                           << "9";
        QTest::newRow("latitude leading zeros") << "latitude"
                                                << "007"
                                                << "007";
        QTest::newRow("latitude minus") << "latitude"
                                        << "-5"
                                        << "5";
        QTest::newRow("latitude point") << "latitude"
                                        << "4.5"
                                        << "45";
        QTest::newRow("latitude blank") << "latitude"
                                        << "4 5"
                                        << "45";
        QTest::newRow("neighbours 5000") << "neighbours"
                                         << "5000"
                                         << "5000";
        QTest::newRow("neighbours 5001") << "neighbours"
                                         << "5001"
                                         << "500";
        QTest::newRow("neighbours letters") << "neighbours"
                                            << "1e3"
                                            << "13";
    }

    void field_validation()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        Setup s;
        QLineEdit* entry = field == "latitude" ? s.page->position_entry() : s.page->neighbors_entry();
        entry->clear();
        QTest::keyClicks(entry, typed);
        QCOMPARE(entry->text(), kept);
    }

    void neighbours_field_can_be_emptied()
    {
        Setup s;
        s.page->neighbors_entry()->setFocus();
        s.page->neighbors_entry()->end(false);
        for (int i = 0; i < 3; ++i) QTest::keyClick(s.page->neighbors_entry(), Qt::Key_Backspace);
        QCOMPARE(s.page->neighbors_entry()->text(), QString());
    }

    void meeting_sliders_fix_the_step_at_zero_for_good()
    {
        Setup s;
        s.page->start_scale()->set_value(60000);
        QCOMPARE(s.page->step_scale()->from(), 0.0);
        QCOMPARE(s.page->step_scale()->to(), 0.0);
        QCOMPARE(s.page->step_scale()->value(), 0.0);
        QCOMPARE(StarMapPage::size_estimate(60000, 60000, 0), 150LL);

        s.page->start_scale()->set_value(20000);
        s.page->end_scale()->set_value(30000);
        QCOMPARE(s.page->step_scale()->from(), 0.0);
        QCOMPARE(s.page->step_scale()->to(), 10000.0);
        QCOMPARE(s.page->step_scale()->value(), 0.0);
    }

    void sliders_never_cross()
    {
        Setup s;
        s.page->end_scale()->set_value(20000);
        QCOMPARE(s.page->start_scale()->to(), 20000.0);
        s.page->start_scale()->set_value(50000);
        QCOMPARE(s.page->start_scale()->value(), 20000.0);
        s.page->start_scale()->set_value(10000);
        s.page->end_scale()->set_value(0);
        QCOMPARE(s.page->end_scale()->value(), 10000.0);
    }

    void narrowing_the_span_pulls_the_step_down()
    {
        Setup s;
        s.page->step_scale()->set_value(30000);
        s.page->end_scale()->set_value(12000);
        QCOMPARE(s.page->step_scale()->value(), 12000.0);
        QCOMPARE(s.page->step_scale()->from(), 500.0);
    }

    void size_estimate_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("step");
        QTest::addColumn<long long>("estimate");
        QTest::newRow("defaults") << 0 << 60000 << 500 << 18114LL;
        QTest::newRow("ten thousand") << 10000 << 20000 << 1000 << 1648LL;
        QTest::newRow("one epoch") << 30000 << 30000 << 0 << 150LL;
        QTest::newRow("step zero apart") << 20000 << 30000 << 0 << 1500150LL;
    }

    void size_estimate()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, step);
        QFETCH(long long, estimate);
        QCOMPARE(StarMapPage::size_estimate(start, end, step), estimate);
    }

    void start_dialogs_data()
    {
        QTest::addColumn<QString>("latitude");
        QTest::addColumn<QString>("neighbours");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "warning"
                                    << "Missing Latitude"
                                    << "Please input a position between 0°N and 90°N";
        QTest::newRow("no latitude") << ""
                                     << "100"
                                     << "warning"
                                     << "Missing Latitude"
                                     << "Please input a position between 0°N and 90°N";
        QTest::newRow("100 neighbours")
            << "45"
            << "100"
            << "ask_yes_no"
            << "Commence?"
            << "Start the calculated with the parameters specified? Calculations may take several minutes to "
               "complete. \nThe total file size may be 18114 MB or more. Make sure enough space is available.";
        QTest::newRow("101 neighbours")
            << "45"
            << "101"
            << "ask_yes_no"
            << "Large Number"
            << "The number of nearest neighbours you set may result in excessively large file sizes and little "
               "additional benefit over a value of 100. Continue?";
    }

    // Answering No (the script's default) changes nothing.
    void start_dialogs()
    {
        QFETCH(QString, latitude);
        QFETCH(QString, neighbours);
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, text);
        Setup s;
        s.page->position_entry()->setText(latitude);
        s.page->neighbors_entry()->setText(neighbours);
        s.press_start();
        QCOMPARE(s.dialogs->calls.size(), std::size_t(1));
        QCOMPARE(s.dialogs->calls[0].kind, kind);
        QCOMPARE(s.dialogs->calls[0].title, title);
        QCOMPARE(s.dialogs->calls[0].text, text);
        QCOMPARE(s.page->status()->state(), StatusRow::State::Empty);
        QVERIFY(s.page->start_button()->isEnabled());
    }

    void empty_neighbours_fail_before_any_dialog()
    {
        Setup s;
        s.page->position_entry()->setText("45");
        s.page->neighbors_entry()->setText("");
        testing::CapturedStream errors(std::cerr);
        s.press_start();
        QVERIFY(s.dialogs->calls.empty());
        QVERIFY(errors.text().find("Number of nearest neighbours") != std::string::npos);
        QCOMPARE(s.page->status()->state(), StatusRow::State::Empty);
    }

    void a_build_ends_complete_with_the_files_in_the_chosen_folder()
    {
        testing::ScratchDir scratch;
        write_small_catalogue();
        QDir().mkdir("chosen");
        Setup s;
        s.page->position_entry()->setText("45");
        s.page->neighbors_entry()->setText("3");
        s.page->start_scale()->set_value(10000);
        s.page->end_scale()->set_value(12000);
        s.page->step_scale()->set_value(1000);
        s.dialogs->answers.push_back(true);
        s.dialogs->paths.push_back(scratch.file("chosen"));
        s.press_start();
        QVERIFY(!s.page->start_button()->isEnabled());  // no second run meanwhile
        s.wait_for_worker();
        QCOMPARE(s.page->status()->state(), StatusRow::State::Complete);
        QVERIFY(s.page->status()->label_complete()->isVisibleTo(s.page));
        const auto& chooser = s.dialogs->calls.back();
        QCOMPARE(chooser.kind, QString("choose_folder"));
        QCOMPARE(chooser.title, QString("Please select a directory"));
        QCOMPARE(chooser.text, QDir(scratch.path()).filePath("Atlases/Atlas_45N_10k-12k"));
        for (const char* name : {"Map_10k BP.map", "Map_11k BP.map", "Map_12k BP.map"}) {
            QVERIFY2(QFileInfo::exists(scratch.file(QString("chosen/") + name)), name);
        }
    }

    void a_failing_build_shows_red_and_the_window_stays_usable()
    {
        testing::ScratchDir scratch;  // no catalogue here
        Setup s;
        s.page->position_entry()->setText("45");
        s.dialogs->answers.push_back(true);
        testing::CapturedStream errors(std::cerr);
        s.press_start();
        s.wait_for_worker();
        QCOMPARE(s.page->status()->state(), StatusRow::State::Failed);
        QVERIFY(s.page->status()->label_failure()->text().startsWith("Failed: hip_main.dat"));
        QVERIFY(!s.page->status()->animation().isActive());
        QVERIFY(errors.text().find("hip_main.dat: cannot open the catalogue") != std::string::npos);
        QVERIFY(QDir(".").isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));

        // The next Start clears the message.
        write_small_catalogue();
        s.page->neighbors_entry()->setText("3");
        s.page->start_scale()->set_value(60000);
        s.dialogs->answers.push_back(true);
        s.dialogs->paths.push_back(scratch.path());
        s.press_start();
        s.wait_for_worker();
        QCOMPARE(s.page->status()->state(), StatusRow::State::Complete);
        QVERIFY(QFileInfo::exists("Map_60k BP.map"));
    }

    void the_bar_moves_every_10_ms_while_running()
    {
        Setup s;
        s.app->show();
        s.page->status()->show_running();
        QCOMPARE(s.page->status()->animation().interval(), 10);
        QVERIFY(s.page->status()->animation().isActive());
        QCOMPARE(s.page->status()->progress_bar()->width(), 100);
        s.page->status()->show_complete();
        QVERIFY(!s.page->status()->animation().isActive());
    }
};

}  // namespace orvane

QTEST_MAIN(orvane::StarMapPageTest)
#include "star_map_page_test.moc"
