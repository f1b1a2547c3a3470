#pragma once

#include "markers.h"
#include "page.h"
#include "pattern/pattern_file.h"

#include <QImage>
#include <QPixmap>

class QMouseEvent;
class QPushButton;

namespace orvane {

class Canvas;
class Dialogs;

// The pattern editor: the user imports a reference image, which is scaled
// to at most 1024 pixels a side and drawn at (10, 10) on a 900 by 900
// canvas, places markers with the left mouse button, deletes the topmost
// one under the pointer with the right button, clears them, and saves and
// loads pattern files.
//
// Every action begins with a chooser; a cancelled chooser, an unreadable
// file or a failed write ends the action before it changes anything, and
// the failure is written to the error stream.
class UserMapPage : public Page {
    Q_OBJECT

public:
    // Where an image's top-left corner lies on the canvas.
    static constexpr QPoint image_corner = kPatternImageCorner;
    static constexpr QSize canvas_size{900, 900};

    UserMapPage(QWidget* location, App& controller);

    // Draws the chosen image, resized, above everything on the canvas and
    // holds it for saving.
    void import_image();
    // Writes the markers, numbered 1 to N in table order, and the image held
    // for saving, if any, to the chosen file.
    void save_pattern();
    // Draws the chosen file's image, if any, above everything and holds it
    // for saving, then adds its markers on top. Clears nothing; a file
    // without an image leaves the image held for saving as it was.
    void load_pattern();

    Markers& markers() { return markers_; }
    const Markers& markers() const { return markers_; }
    Canvas* canvas() const { return canvas_; }
    QPushButton* import_button() const { return import_button_; }
    QPushButton* save_button() const { return save_button_; }
    QPushButton* load_button() const { return load_button_; }
    QPushButton* clear_button() const { return clear_button_; }
    // The display image of the latest import or load; null before the first.
    const QPixmap& img() const { return img_; }
    // The image held for saving: that of the latest import, or of the latest
    // loaded pattern that had one; null before.
    const QImage& img_save() const { return img_save_; }

private:
    void press_on_canvas(const QMouseEvent& event);
    void draw_image(const QImage& image);

    Markers markers_;
    Dialogs& dialogs_;
    QPushButton* import_button_;
    QPushButton* save_button_;
    QPushButton* load_button_;
    QPushButton* clear_button_;
    Canvas* canvas_;
    QPixmap img_;
    QImage img_save_;
};

}  // namespace orvane
