/*
 * Builds the About box's HTML from one fixed template, whose three numbered places take the
 * program's version, the licence line and the Qt version.
 */
#include "about_text.h"

namespace orvane {

namespace {

// As the LICENSE file at the top of the sources grants it.
const char* const project_licence = "MIT License (the LICENSE file beside the sources)";

}  // namespace

QString about_text()
{
    // The three texts go in with one arg() call, in the order of their numbers, so a percent sign
    // inside one is not taken for a place to fill. QT_VERSION_STR is the Qt version compiled
    // against, which can differ from the library loaded at run time.
    return QStringLiteral(
               "<h3>Orvane %1</h3>"
               "<p>Searches for a pattern of points on an image among the stars as they stood in past epochs.</p>"
               "<p><b>Licence:</b> %2. The data below keep their own licences.</p>"
               "<p><b>Data credits</b></p>"
               "<ul>"
               "<li>Star positions: the Hipparcos main catalogue, ESA, 1997, <i>The Hipparcos and Tycho "
               "Catalogues</i>, ESA SP-1200.</li>"
               "<li>Star names: IAU Catalog of Star Names (IAU WGSN), "
               "https://www.iau.org/public/themes/naming_stars/, released under Creative Commons Attribution "
               "(CC BY).</li>"
               "<li>Designations, constellations and radial velocities: an open bright star catalogue built on "
               "Hipparcos-2, released under CC0 1.0.</li>"
               "</ul>"
               "<p>Built with Qt %3.</p>")
        .arg(QStringLiteral(ORVANE_VERSION), QString::fromLatin1(project_licence), QStringLiteral(QT_VERSION_STR));
}

}  // namespace orvane
