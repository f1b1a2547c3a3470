#pragma once

#include "page.h"

namespace orvane {

// The first page: one label and one button per working page, the button
// raising that page.
class StartPage : public Page {
    Q_OBJECT

public:
    StartPage(QWidget* location, App& controller);
};

}  // namespace orvane
