#include "gui/user_map_page.h"
#include "gui/app.h"
#include "pattern/pattern_file.h"
#include "support/captured_stream.h"
#include "support/fake_dialogs.h"
#include "support/scratch_dir.h"
#include "widgets/canvas.h"

#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>
#include <memory>
#include <optional>
#include <vector>

namespace orvane {

namespace {

// The editor inside a whole window whose dialogs follow a script.
struct Editor {
    testing::FakeDialogs* dialogs;
    std::unique_ptr<App> app;
    UserMapPage* page;

    Editor()
    {
        auto fake = std::make_unique<testing::FakeDialogs>();
        dialogs = fake.get();
        app = std::make_unique<App>(std::move(fake));
        page = static_cast<UserMapPage*>(app->framedict().at("UserMapPage"));
        app->show_frame("UserMapPage");
        app->resize(1000, 1000);  // room for the whole canvas
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    }

    Canvas& canvas() const { return *page->canvas(); }

    // A click on canvas pixel `at`, wherever the view shows it.
    void click(Qt::MouseButton button, QPoint at) const
    {
        QTest::mouseClick(canvas().viewport(), button, {}, canvas().viewport_rect(at).topLeft().toPoint());
    }

    // Presses a button with the chooser answering `path`.
    void press(QPushButton* button, const QString& path) const
    {
        dialogs->paths.push_back(path);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QPushButton* button_named(const QString& text) const
    {
        for (QPushButton* button : page->findChildren<QPushButton*>()) {
            if (button->text() == text) {
                return button;
            }
        }
        return nullptr;
    }
    void import_image(const QString& path) const { press(page->import_button(), path); }
    void save_pattern(const QString& path) const { press(page->save_button(), path); }
    void load_pattern(const QString& path) const { press(page->load_button(), path); }

    std::vector<int> ids() const
    {
        std::vector<int> ids;
        for (const Markers::Entry& entry : page->markers().marker_list()) {
            ids.push_back(entry.ID);
        }
        return ids;
    }

    std::vector<Canvas::ItemId> images() const
    {
        std::vector<Canvas::ItemId> images;
        for (Canvas::ItemId item : canvas().items()) {
            if (canvas().kind(item) == Canvas::ItemKind::Image) {
                images.push_back(item);
            }
        }
        return images;
    }
};

// What the page holds, to check that a failed action changed nothing.
struct PageState {
    std::vector<Canvas::ItemId> items;
    std::vector<Markers::Entry> markers;
    int current_ID;
    QImage img_save;
    qint64 img_key;

    explicit PageState(const UserMapPage& page)
        : items(page.canvas()->items()),
          markers(page.markers().marker_list()),
          current_ID(page.markers().current_ID()),
          img_save(page.img_save()),
          img_key(page.img().cacheKey())
    {
    }
    friend bool operator==(const PageState&, const PageState&) = default;
};

QImage flat_image(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QString saved_image(QSize size, QColor colour, const QString& name)
{
    flat_image(size, colour).save(name, "PNG");
    return name;
}

MarkerTable table(std::vector<QPoint> points)
{
    return number_markers(points);
}

}  // namespace

class UserMapPageTest : public QObject {
    Q_OBJECT

private slots:
    // The recent patterns are kept in settings of the test's own, never the user's.
    void initTestCase()
    {
        QVERIFY(settings_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
    }
    void init() { scratch_.emplace(); }
    void cleanup() { scratch_.reset(); }

    void four_buttons_over_a_crosshair_canvas_with_a_groove()
    {
        Editor editor;
        const UserMapPage& page = *editor.page;
        QStringList texts;
        for (QPushButton* button :
             {page.import_button(), page.save_button(), page.load_button(), page.clear_button()}) {
            texts << button->text();
        }
        QCOMPARE(texts, (QStringList{"Import Image", "Save Pattern", "Load Pattern", "Clear Canvas"}));
        // Each button sits centred in its quarter of the page's width.
        const int quarter = page.width() / 4;
        QVERIFY(std::abs(page.save_button()->geometry().center().x() - (quarter + quarter / 2)) <= 2);
        QVERIFY(page.import_button()->geometry().bottom() < page.canvas()->geometry().top());
        const Canvas& canvas = *page.canvas();
        QCOMPARE(canvas.sizeHint(), QSize(900, 900));
        QCOMPARE(canvas.frameWidth(), 5);
        QCOMPARE(canvas.frameShape(), QFrame::Box);
        QCOMPARE(canvas.frameShadow(), QFrame::Sunken);  // a box drawn sunken is Qt's groove
        QCOMPARE(canvas.cursor().shape(), Qt::CrossCursor);
        QCOMPARE(canvas.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
        QCOMPARE(canvas.width(), page.width());
        QVERIFY(page.img().isNull());
        QVERIFY(page.img_save().isNull());
    }

    void left_clicks_add_white_markers_and_echo_the_table()
    {
        Editor editor;
        testing::CapturedStream echo(std::cout);
        editor.click(Qt::LeftButton, {120, 45});
        editor.click(Qt::LeftButton, {300, 310});
        QCOMPARE(echo.text(), std::string("{1: {'ID': 1, 'x': 120, 'y': 45}}\n"
                                          "{1: {'ID': 1, 'x': 120, 'y': 45}, 2: {'ID': 2, 'x': 300, 'y': 310}}\n"));
        QCOMPARE(editor.canvas().fill(2), QColor("white"));
    }

    void right_click_deletes_the_topmost_marker_or_reports_why_not()
    {
        Editor editor;
        testing::CapturedStream echo(std::cout);
        testing::CapturedStream errors(std::cerr);
        editor.click(Qt::LeftButton, {100, 100});
        editor.click(Qt::LeftButton, {104, 100});
        editor.click(Qt::RightButton, {102, 100});
        QCOMPARE(editor.ids(), std::vector<int>{1});
        QCOMPARE(errors.text(), std::string());
        editor.click(Qt::RightButton, {600, 600});
        QCOMPARE(editor.ids(), std::vector<int>{1});
        QVERIFY(errors.text().starts_with("delete marker: there is no item under the pointer at (600, 600)"));
        editor.click(Qt::LeftButton, {200, 200});  // the window is still usable
        QCOMPARE(editor.ids(), (std::vector<int>{1, 3}));
    }

    void an_image_is_drawn_at_ten_ten_and_markers_on_it_are_saved_in_canvas_positions()
    {
        Editor editor;
        testing::CapturedStream echo(std::cout);
        editor.import_image(saved_image({800, 600}, Qt::darkGreen, "scene.png"));
        QCOMPARE(editor.dialogs->calls.at(0).kind, QString("open_file"));
        QCOMPARE(editor.dialogs->calls.at(0).type.description, QString("Image files"));
        QCOMPARE(editor.dialogs->calls.at(0).type.patterns, QString("*.jpg *.png *.jpeg"));
        QCOMPARE(editor.canvas().bbox(1), QRectF(10, 10, 800, 600));
        QCOMPARE(editor.page->img_save().size(), QSize(800, 600));
        QCOMPARE(editor.page->img().size(), QSize(800, 600));
        // Image pixel (100, 50) lies at canvas position (110, 60).
        editor.click(Qt::LeftButton, {110, 60});
        QCOMPARE(echo.text(), std::string("{2: {'ID': 1, 'x': 110, 'y': 60}}\n"));
        editor.save_pattern("scene.ptn");
        const PatternFile saved = read_pattern_file("scene.ptn");
        QCOMPARE(*saved.marker_list, table({{110, 60}}));
        QCOMPARE(saved.image->convertToFormat(QImage::Format_RGB32), flat_image({800, 600}, Qt::darkGreen));
    }

    void imports_are_resized_to_the_exact_sizes_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("drawn");
        QTest::newRow("1152x837") << QSize(1152, 837) << QSize(1024, 743);
        QTest::newRow("837x1152") << QSize(837, 1152) << QSize(744, 1024);
        QTest::newRow("a strip more than 1024 times longer than wide") << QSize(3, 4000) << QSize(1, 1024);
    }

    void imports_are_resized_to_the_exact_sizes()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, drawn);
        Editor editor;
        editor.import_image(saved_image(source, Qt::gray, "big.png"));
        QCOMPARE(editor.canvas().bbox(1), QRectF(QPointF(10, 10), QSizeF(drawn)));
        QCOMPARE(editor.page->img_save().size(), drawn);
    }

    void an_import_goes_below_the_markers_placed_and_clear_canvas_keeps_it()
    {
        Editor editor;
        testing::CapturedStream echo(std::cout);
        testing::CapturedStream errors(std::cerr);
        editor.click(Qt::LeftButton, {120, 120});
        editor.click(Qt::LeftButton, {130, 160});
        editor.import_image(saved_image({300, 200}, Qt::gray, "cover.png"));
        // The image takes the next item number but lies below the markers.
        QCOMPARE(editor.canvas().items(), (std::vector<int>{3, 1, 2}));
        QCOMPARE(editor.canvas().item_at({120, 120}), std::optional<int>(1));
        editor.click(Qt::RightButton, {120, 120});
        QCOMPARE(editor.ids(), std::vector<int>{2});
        QCOMPARE(errors.text(), std::string());
        const QImage held = editor.page->img_save();
        QTest::mouseClick(editor.page->clear_button(), Qt::LeftButton);
        QCOMPARE(editor.ids(), std::vector<int>{});
        QCOMPARE(editor.canvas().items(), std::vector<int>{3});
        QCOMPARE(editor.page->img_save(), held);
        editor.click(Qt::LeftButton, {500, 500});
        QCOMPARE(editor.ids(), std::vector<int>{1});
    }

    void clear_canvas_then_save_writes_no_markers_with_the_image()
    {
        Editor editor;
        testing::CapturedStream echo(std::cout);
        editor.import_image(saved_image({40, 30}, Qt::red, "red.png"));
        editor.click(Qt::LeftButton, {20, 20});
        QTest::mouseClick(editor.page->clear_button(), Qt::LeftButton);
        editor.save_pattern("cleared.ptn");
        const PatternFile saved = read_pattern_file("cleared.ptn");
        QCOMPARE(*saved.marker_list, MarkerTable{});
        QCOMPARE(saved.image->size(), QSize(40, 30));
    }

    void a_second_import_is_drawn_over_the_first_and_is_the_one_saved()
    {
        Editor editor;
        editor.import_image(saved_image({40, 30}, Qt::red, "red.png"));
        editor.import_image(saved_image({50, 20}, Qt::blue, "blue.png"));
        QCOMPARE(editor.images(), (std::vector<int>{1, 2}));
        QCOMPARE(editor.canvas().item_at({15, 15}), std::optional<int>(2));
        editor.save_pattern("second.ptn");
        QCOMPARE(read_pattern_file("second.ptn").image->convertToFormat(QImage::Format_RGB32),
                 flat_image({50, 20}, Qt::blue));
    }

    void save_and_load_round_trip_data()
    {
        QTest::addColumn<bool>("with_image");
        QTest::newRow("markers only") << false;
        QTest::newRow("markers and image") << true;
    }

    void save_and_load_round_trip()
    {
        QFETCH(bool, with_image);
        testing::CapturedStream echo(std::cout);
        {
            Editor editor;
            if (with_image) {
                editor.import_image(saved_image({64, 48}, Qt::darkCyan, "photo.png"));
            }
            editor.click(Qt::LeftButton, {30, 40});
            editor.click(Qt::LeftButton, {200, 210});
            editor.click(Qt::LeftButton, {500, 400});
            editor.click(Qt::RightButton, {200, 210});
            editor.save_pattern("pattern.ptn");
            const auto& call = editor.dialogs->calls.back();
            QCOMPARE(call.kind, QString("save_file"));
            QCOMPARE(call.type.description, QString("Pattern"));
            QCOMPARE(call.type.patterns, QString("*.ptn"));
        }
        const PatternFile saved = read_pattern_file("pattern.ptn");
        // The gap left by the deleted marker closes.
        QCOMPARE(*saved.marker_list, table({{30, 40}, {500, 400}}));
        QCOMPARE(saved.image.has_value(), with_image);

        Editor fresh;
        const std::size_t echoed = echo.text().size();
        fresh.load_pattern("pattern.ptn");
        QCOMPARE(fresh.dialogs->calls.back().type.description, QString("Patterns"));
        QCOMPARE(fresh.dialogs->calls.back().type.patterns, QString("*.ptn"));
        const int first = with_image ? 2 : 1;
        QCOMPARE(fresh.images().size(), std::size_t(with_image ? 1 : 0));
        QCOMPARE(fresh.ids(), (std::vector<int>{1, 2}));
        QCOMPARE(echo.text().substr(echoed),
                 QString("{%1: {'ID': 1, 'x': 30, 'y': 40}}\n"
                         "{%1: {'ID': 1, 'x': 30, 'y': 40}, %2: {'ID': 2, 'x': 500, 'y': 400}}\n")
                     .arg(first)
                     .arg(first + 1)
                     .toStdString());
        QCOMPARE(fresh.page->img().isNull(), !with_image);
        // A loaded image is held for saving: saving the loaded pattern again keeps it.
        QCOMPARE(fresh.page->img_save().isNull(), !with_image);
        fresh.save_pattern("again.ptn");
        const PatternFile again = read_pattern_file("again.ptn");
        QCOMPARE(*again.marker_list, *saved.marker_list);
        QCOMPARE(again.image.has_value(), with_image);
        if (with_image) {
            QCOMPARE(again.image->convertToFormat(QImage::Format_RGB32), flat_image({64, 48}, Qt::darkCyan));
        }
    }

    void loading_adds_on_top_and_clears_nothing()
    {
        testing::CapturedStream echo(std::cout);
        write_pattern_file({table({{300, 300}, {310, 320}}), flat_image({500, 500}, Qt::black)}, "loaded.ptn");
        Editor editor;
        editor.import_image(saved_image({20, 20}, Qt::yellow, "own.png"));
        editor.click(Qt::LeftButton, {100, 100});
        editor.load_pattern("loaded.ptn");
        QCOMPARE(editor.ids(), (std::vector<int>{1, 2, 3}));
        // The loaded image goes below the earlier marker; the loaded markers lie above it.
        QCOMPARE(editor.canvas().items(), (std::vector<int>{1, 3, 2, 4, 5}));
        QCOMPARE(editor.canvas().item_at({100, 100}), std::optional<int>(2));
        QCOMPARE(editor.canvas().item_at({300, 300}), std::optional<int>(4));
        editor.save_pattern("merged.ptn");
        const PatternFile merged = read_pattern_file("merged.ptn");
        QCOMPARE(*merged.marker_list, table({{100, 100}, {300, 300}, {310, 320}}));
        // The loaded image, drawn last, is the one saved.
        QCOMPARE(merged.image->convertToFormat(QImage::Format_RGB32), flat_image({500, 500}, Qt::black));
    }

    void loading_a_pattern_without_an_image_keeps_the_image_held_for_saving()
    {
        testing::CapturedStream echo(std::cout);
        write_pattern_file({table({{300, 300}}), std::nullopt}, "bare.ptn");
        Editor editor;
        editor.import_image(saved_image({20, 20}, Qt::yellow, "own.png"));
        const QImage held = editor.page->img_save();
        editor.load_pattern("bare.ptn");
        QCOMPARE(editor.page->img_save(), held);
        editor.save_pattern("kept.ptn");
        QCOMPARE(read_pattern_file("kept.ptn").image->convertToFormat(QImage::Format_RGB32),
                 flat_image({20, 20}, Qt::yellow));
    }

    void a_cancelled_chooser_changes_nothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("import") << "Import Image"
                                << "Import Image: no file chosen\n";
        QTest::newRow("save") << "Save Pattern"
                              << "Save Pattern: no file chosen\n";
        QTest::newRow("load") << "Load Pattern"
                              << "Load Pattern: no file chosen\n";
    }

    void a_cancelled_chooser_changes_nothing()
    {
        QFETCH(QString, button);
        QFETCH(QString, message);
        testing::CapturedStream echo(std::cout);
        testing::CapturedStream errors(std::cerr);
        Editor editor;
        editor.import_image(saved_image({30, 30}, Qt::gray, "held.png"));
        editor.click(Qt::LeftButton, {15, 15});
        const PageState before(*editor.page);
        const QDir folder(QDir::currentPath());
        const QStringList files = folder.entryList(QDir::Files);
        editor.press(editor.button_named(button), QString());
        QCOMPARE(PageState(*editor.page), before);
        QCOMPARE(folder.entryList(QDir::Files), files);
        QCOMPARE(QString::fromStdString(errors.text()), message);
    }

    void a_bad_file_leaves_the_page_as_it_was_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("import of a text file") << "Import Image"
                                               << "notes.png"
                                               << "notes.png: cannot open as an image";
        QTest::newRow("import of a missing file") << "Import Image"
                                                  << "gone.jpg"
                                                  << "gone.jpg: cannot open as an image";
        QTest::newRow("load of a text file") << "Load Pattern"
                                             << "notes.png"
                                             << "notes.png: ";
        QTest::newRow("load of a truncated pattern") << "Load Pattern"
                                                     << "cut.ptn"
                                                     << "cut.ptn: ";
        QTest::newRow("load of an image as a pattern") << "Load Pattern"
                                                       << "held.png"
                                                       << "held.png: ";
        QTest::newRow("save into a missing folder") << "Save Pattern"
                                                    << "no/such/folder/p.ptn"
                                                    << "no/such/folder/p.ptn: cannot write";
    }

    void a_bad_file_leaves_the_page_as_it_was()
    {
        QFETCH(QString, button);
        QFETCH(QString, path);
        QFETCH(QString, message);
        testing::CapturedStream echo(std::cout);
        testing::CapturedStream errors(std::cerr);
        testing::write_text_file("notes.png", "a shopping list, not a picture\n");
        write_pattern_file({table({{1, 2}, {3, 4}, {5, 6}}), flat_image({50, 50}, Qt::red)}, "whole.ptn");
        const QByteArray whole = testing::read_whole_file("whole.ptn");
        testing::write_text_file("cut.ptn", whole.left(whole.size() / 2).toStdString());
        Editor editor;
        editor.import_image(saved_image({30, 30}, Qt::gray, "held.png"));
        editor.click(Qt::LeftButton, {15, 15});
        const PageState before(*editor.page);
        editor.press(editor.button_named(button), path);
        QCOMPARE(PageState(*editor.page), before);
        const std::string reported = errors.text();
        QVERIFY2(QString::fromStdString(reported).startsWith(message), reported.c_str());
        QCOMPARE(std::count(reported.begin(), reported.end(), '\n'), 1);
        editor.click(Qt::LeftButton, {400, 400});  // still usable
        QCOMPARE(editor.ids(), (std::vector<int>{1, 2}));
    }

    void a_pattern_without_markers_draws_its_image_and_adds_none()
    {
        testing::CapturedStream errors(std::cerr);
        write_pattern_file({std::nullopt, flat_image({40, 40}, Qt::green)}, "image-only.ptn");
        Editor editor;
        editor.load_pattern("image-only.ptn");
        QCOMPARE(editor.images(), std::vector<int>{1});
        QCOMPARE(editor.ids(), std::vector<int>{});
        QVERIFY(errors.text().starts_with("image-only.ptn: the pattern has no marker table"));
    }

private:
    QTemporaryDir settings_;
    std::optional<testing::ScratchDir> scratch_;
};

}  // namespace orvane

QTEST_MAIN(orvane::UserMapPageTest)
#include "user_map_page_test.moc"
