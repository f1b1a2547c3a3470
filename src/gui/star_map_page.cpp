#include "star_map_page.h"

namespace orvane {

namespace {

const PageColours colours{"#04003F", "#04003F", "#06005D", "white"};

const PageMenu menu{"Star Map",
                    false,
                    {{{"Start Page", "StartPage"}, {"User Map", "UserMapPage"}, {"Astrolabe", "AstrolabePage"}}}};

}  // namespace

StarMapPage::StarMapPage(QWidget* location, App&) : Page(location, colours, menu) {}

}  // namespace orvane
