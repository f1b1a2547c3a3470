#include "toolkit_colours.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace orvane {

void keep_toolkit_colours(QWidget& widget)
{
    const QPalette toolkit = QApplication::palette();
    QPalette own = widget.palette();
    // Setting each role marks it as the widget's own, so the page's colours
    // no longer propagate into it.
    for (const auto role : {QPalette::Window, QPalette::WindowText, QPalette::Button, QPalette::ButtonText}) {
        own.setColor(role, toolkit.color(role));
    }
    widget.setPalette(own);
    widget.setAutoFillBackground(true);
}

}  // namespace orvane
