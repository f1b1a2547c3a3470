#pragma once

#include "page.h"

namespace orvane {

// The Astrolabe page, where a pattern is searched for in a star map. For
// now its colours and menu bar only; its widgets come later.
class AstrolabePage : public Page {
    Q_OBJECT

public:
    AstrolabePage(QWidget* location, App& controller);
};

}  // namespace orvane
