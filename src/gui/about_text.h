#pragma once

#include <QString>

namespace orvane {

// The About box's text (HTML): the version, the licence, and the credits
// the data require: the Hipparcos catalogue (ESA), the IAU Catalog of Star
// Names (CC BY: the credit is a condition of use) and the open bright star
// catalogue (CC0: credited all the same).
QString about_text();

}  // namespace orvane
