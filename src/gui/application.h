#pragma once

#include <QApplication>

#include <iosfwd>
#include <memory>

namespace orvane {

class App;
class Dialogs;

// The desktop tool: opens the main window in the working directory and
// runs the event loop until the window is closed. Takes no arguments.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    // Returns the exit status: 0 after the window was closed, 1 when it
    // could not open.
    int run();

    // The window as it opens: its pages with the Start page raised, the
    // title "Orvane", the icon read from icon.gif in the working directory
    // and the geometry 750x500+1400+400, not yet shown. When icon.gif is
    // missing or no image, writes why to `errors` and returns null: no
    // window appears.
    static std::unique_ptr<App> open_main_window(std::unique_ptr<Dialogs> dialogs, std::ostream& errors);
};

}  // namespace orvane
