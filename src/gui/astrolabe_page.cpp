#include "astrolabe_page.h"

namespace orvane {

namespace {

const PageColours colours{"#867245", "#867245", "#7D6B40", "white"};

// "StarMap" without a blank, unlike the other bars.
const PageMenu menu{"Astrolabe",
                    false,
                    {{{"Start Page", "StartPage"}, {"User Map", "UserMapPage"}, {"StarMap", "StarMapPage"}}}};

}  // namespace

AstrolabePage::AstrolabePage(QWidget* location, App&) : Page(location, colours, menu) {}

}  // namespace orvane
