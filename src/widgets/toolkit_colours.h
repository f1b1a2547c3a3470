#pragma once

class QWidget;

namespace orvane {

// Gives `widget` the toolkit's own background and text colours, whatever
// the page around it uses, so that controls the pages leave uncoloured
// (sliders, check boxes, the status row) stay readable on a dark page.
void keep_toolkit_colours(QWidget& widget);

}  // namespace orvane
