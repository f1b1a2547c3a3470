#pragma once

#include <QFrame>
#include <QString>

#include <array>

class QGridLayout;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;

namespace orvane {

class App;

// A page's colours: colour names ("red", "#02385C"). An empty name means the
// page has no such colour and its widgets keep the toolkit's default.
struct PageColours {
    QString c_background;  // the page itself
    QString c_label;       // label backgrounds
    QString c_button;      // button backgrounds
    QString c_text;        // text of labels and buttons
};

// A page's menu bar: a first entry bearing the page's name (a command
// without action, or a drop-down that the page fills), then the drop-down
// "Pages" with the four other pages, each raised through App::show_frame,
// then "Help" (the same on every page).
struct PageMenu {
    struct Link {
        QString label;
        QString page_name;  // the class name show_frame takes
    };
    QString own_label;
    bool own_is_drop_down = false;
    std::array<Link, 4> pages;
};

// Where a widget goes in a page's grid: centred in its cell unless aligned
// otherwise, with empty space above and below it in pixels.
struct GridPlace {
    int row = 0;
    int column = 0;
    int column_span = 1;
    int pad_above = 0;
    int pad_below = 0;
    Qt::Alignment alignment = Qt::AlignCenter;
};

// One of the five pages stacked in the main window's page container: a
// frame in its own background colour that builds its menu bar on request.
class Page : public QFrame {
    Q_OBJECT

public:
    const QString c_background;
    const QString c_label;
    const QString c_button;
    const QString c_text;

    // A new menu bar whose parent is `root`, not yet installed: the page's
    // own entry, "Pages", and "Help".
    QMenuBar* menubar(App& root) const;
    // What closing the window now would lose ("The pattern has unsaved
    // changes."), or empty when nothing; none by default.
    virtual QString unsaved_work() const;

protected:
    // `location` is the page container, which becomes the parent.
    Page(QWidget* location, const PageColours& colours, PageMenu menu);

    QLabel* make_label(const QString& text) const;
    QPushButton* make_button(const QString& text) const;
    static void place(QGridLayout& grid, QWidget* widget, const GridPlace& where);
    // A row holding `left` and `right` (Start and its Cancel), to be placed as one.
    static QWidget* side_by_side(QWidget* left, QWidget* right);
    // The entries of the page's own drop-down, added to each new menu bar;
    // none by default.
    virtual void fill_own_menu(QMenu& menu) const;

private:
    PageMenu menu_;
};

}  // namespace orvane
