#include "user_map_page.h"

#include "app.h"
#include "common/error.h"
#include "dialogs.h"
#include "error_guard.h"
#include "pattern/pattern_file.h"
#include "pattern/reference_image.h"
#include "widgets/canvas.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QPushButton>

#include <string>
#include <vector>

namespace orvane {

namespace {

// The page has no labels, hence no label colour.
const PageColours colours{"#E1DEC6", "", "#D7D2B2", "black"};

const PageMenu menu{"User Map",
                    true,
                    {{{"Start Page", "StartPage"},
                      {"Star Map", "StarMapPage"},
                      {"Astrolabe", "AstrolabePage"},
                      {"Results", "ResultsPage"}}}};

const FileType image_files{"Image files", "*.jpg *.png *.jpeg"};
const FileType pattern_to_save{"Pattern", "*.ptn"};
const FileType patterns_to_load{"Patterns", "*.ptn"};
const QString marker_colour = QStringLiteral("white");

// A 5-pixel groove: two lines of 2 pixels around a middle line of 1.
constexpr int groove_line_width = 2;
constexpr int groove_mid_line_width = 1;

// The chooser's answer; a cancelled chooser ends the action.
QString chosen(const QString& path, const char* action)
{
    if (path.isEmpty()) {
        throw Error(std::string(action) + ": no file chosen");
    }
    return path;
}

}  // namespace

UserMapPage::UserMapPage(QWidget* location, App& controller)
    : Page(location, colours, menu),
      dialogs_(controller.dialogs()),
      import_button_(make_button("Import Image")),
      save_button_(make_button("Save Pattern")),
      load_button_(make_button("Load Pattern")),
      clear_button_(make_button("Clear Canvas")),
      canvas_(new Canvas(canvas_size))
{
    canvas_->setFrameStyle(QFrame::Box | QFrame::Sunken);
    canvas_->setLineWidth(groove_line_width);
    canvas_->setMidLineWidth(groove_mid_line_width);
    canvas_->setCursor(Qt::CrossCursor);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    int column = 0;
    for (QPushButton* button : {import_button_, save_button_, load_button_, clear_button_}) {
        grid->setColumnStretch(column, 1);
        place(*grid, button, {.row = 0, .column = column++});
    }
    grid->addWidget(canvas_, 1, 0, 1, 4);
    grid->setRowStretch(1, 1);

    connect(import_button_, &QPushButton::clicked, this, guarded([this] { import_image(); }));
    connect(save_button_, &QPushButton::clicked, this, guarded([this] { save_pattern(); }));
    connect(load_button_, &QPushButton::clicked, this, guarded([this] { load_pattern(); }));
    connect(clear_button_, &QPushButton::clicked, this, guarded([this] { markers_.clear_all(*canvas_); }));
    connect(canvas_, &Canvas::mouse_pressed, this,
            [this](const QMouseEvent& event) { run_guarded([&] { press_on_canvas(event); }); });
}

void UserMapPage::press_on_canvas(const QMouseEvent& event)
{
    if (event.button() == Qt::LeftButton) {
        const QPoint at = event.position().toPoint();
        markers_.add_marker(at.x(), at.y(), *canvas_, marker_colour);
    } else if (event.button() == Qt::RightButton) {
        markers_.delete_marker(event, *canvas_);
    }
}

void UserMapPage::import_image()
{
    const QString path = chosen(dialogs_.open_file(this, image_files), "Import Image");
    const QImage resized = import_reference_image(path);
    img_save_ = resized;
    draw_image(resized);
}

void UserMapPage::save_pattern()
{
    const QString path = chosen(dialogs_.save_file(this, pattern_to_save), "Save Pattern");
    PatternFile pattern;
    pattern.marker_list = markers_.marker_table();
    if (!img_save_.isNull()) {
        pattern.image = img_save_;
    }
    write_pattern_file(pattern, path);
}

void UserMapPage::load_pattern()
{
    const QString path = chosen(dialogs_.open_file(this, patterns_to_load), "Load Pattern");
    const PatternFile pattern = read_pattern_file(path);
    if (pattern.image) {
        // Held for saving too, so that re-saving a loaded pattern keeps it.
        img_save_ = *pattern.image;
        draw_image(*pattern.image);
    }
    for (const MarkerRecord& marker : pattern.markers(path)) {
        markers_.add_marker(marker.x, marker.y, *canvas_, marker_colour);
    }
}

void UserMapPage::draw_image(const QImage& image)
{
    img_ = QPixmap::fromImage(image);
    canvas_->create_image(image_corner, img_, {});
}

}  // namespace orvane
