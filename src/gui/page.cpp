#include "page.h"

#include "app.h"
#include "error_guard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

void set_colour(QWidget& widget, QPalette::ColorRole role, const QString& colour)
{
    if (colour.isEmpty()) {
        return;  // the toolkit's default
    }
    QPalette palette = widget.palette();
    palette.setColor(role, QColor(colour));
    widget.setPalette(palette);
}

}  // namespace

Page::Page(QWidget* location, const PageColours& colours, PageMenu menu)
    : QFrame(location),
      c_background(colours.c_background),
      c_label(colours.c_label),
      c_button(colours.c_button),
      c_text(colours.c_text),
      menu_(std::move(menu))
{
    set_colour(*this, QPalette::Window, c_background);
    setAutoFillBackground(true);
}

QMenuBar* Page::menubar(App& root) const
{
    auto* bar = new QMenuBar(&root);
    if (menu_.own_is_drop_down) {
        fill_own_menu(*bar->addMenu(menu_.own_label));
    } else {
        bar->addAction(menu_.own_label);  // a command without action
    }
    auto* pages = new QMenu(QStringLiteral("Pages"), bar);
    for (const PageMenu::Link& link : menu_.pages) {
        QAction* entry = pages->addAction(link.label);
        connect(entry, &QAction::triggered, &root,
                guarded([&root, page_name = link.page_name] { root.show_frame(page_name); }));
    }
    bar->addMenu(pages);
    auto* help = new QMenu(QStringLiteral("Help"), bar);
    QAction* about = help->addAction(QStringLiteral("About Orvane"));
    connect(about, &QAction::triggered, &root, guarded([&root] { root.show_about(); }));
    bar->addMenu(help);
    return bar;
}

void Page::fill_own_menu(QMenu&) const {}

QString Page::unsaved_work() const
{
    return {};
}

QLabel* Page::make_label(const QString& text) const
{
    auto* label = new QLabel(text);
    set_colour(*label, QPalette::Window, c_label);
    set_colour(*label, QPalette::WindowText, c_text);
    label->setAutoFillBackground(true);
    return label;
}

QPushButton* Page::make_button(const QString& text) const
{
    auto* button = new QPushButton(text);
    set_colour(*button, QPalette::Button, c_button);
    set_colour(*button, QPalette::ButtonText, c_text);
    return button;
}

void Page::place(QGridLayout& grid, QWidget* widget, const GridPlace& where)
{
    auto* cell = new QVBoxLayout;
    cell->setContentsMargins(0, where.pad_above, 0, where.pad_below);
    cell->addWidget(widget, 0, where.alignment);
    grid.addLayout(cell, where.row, where.column, 1, where.column_span);
}

QWidget* Page::side_by_side(QWidget* left, QWidget* right)
{
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(left);
    row->addWidget(right);
    return holder;
}

}  // namespace orvane
