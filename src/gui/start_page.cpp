/*
 * Builds the welcome page from a small table: each entry becomes a label with a button below it,
 * and the button asks the controller to show the page named in that entry. The layout counts its
 * rows as it goes, so a new entry needs no other change here.
 */
#include "start_page.h"

#include "app.h"
#include "error_guard.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace orvane {

namespace {

// Labels and buttons keep the toolkit's default text colour.
const PageColours colours{"#02385C", "#02385C", "#024977", ""};

const PageMenu menu{"Start Page",
                    false,
                    {{{"User Map", "UserMapPage"},
                      {"Star Map", "StarMapPage"},
                      {"Astrolabe", "AstrolabePage"},
                      {"Results", "ResultsPage"}}}};

struct Invitation {
    const char* text;
    int label_pad_above;
    int label_pad_below;
    const char* button;
    const char* page_name;
};

// The page names are passed to show_frame() as they stand, like those in the menu. Three entries
// put labels on rows 1, 3 and 5 and buttons on rows 2, 4 and 6.
const Invitation invitations[] = {
    {"Create a pattern map from an image", 20, 0, "User Map", "UserMapPage"},
    {"Calculate a star map for a given position and time", 5, 5, "Star Map", "StarMapPage"},
    {"Search for a specific pattern in the stars", 5, 5, "Astrolabe", "AstrolabePage"},
};

constexpr int button_pad_below = 20;

}  // namespace

StartPage::StartPage(QWidget* location, App& controller) : Page(location, colours, menu)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnStretch(0, 1);
    int row = 1;  // row 0 stays empty
    for (const Invitation& invitation : invitations) {
        place(*grid, make_label(invitation.text),
              {.row = row++, .pad_above = invitation.label_pad_above, .pad_below = invitation.label_pad_below});
        QPushButton* button = make_button(invitation.button);
        // The page name is copied into the handler, but the controller is held by reference and
        // must outlive the button.
        connect(button, &QPushButton::clicked, this, guarded([&controller, page_name = QString(invitation.page_name)] {
                    controller.show_frame(page_name);
                }));
        place(*grid, button, {.row = row++, .pad_below = button_pad_below});
    }
    // The rows keep their natural height at the top; the rest stays empty.
    grid->setRowStretch(row, 1);
}

}  // namespace orvane
