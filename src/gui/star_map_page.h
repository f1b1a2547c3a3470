#pragma once

#include "page.h"

namespace orvane {

// The Star Map page, where a series of star maps is set up and built. For
// now its colours and menu bar only; its widgets come later.
class StarMapPage : public Page {
    Q_OBJECT

public:
    StarMapPage(QWidget* location, App& controller);
};

}  // namespace orvane
