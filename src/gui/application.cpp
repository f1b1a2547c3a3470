#include "application.h"

#include "app.h"
#include "qt_dialogs.h"

#include <QIcon>
#include <QImageReader>
#include <QPixmap>

#include <iostream>

namespace orvane {

namespace {

const QString title = QStringLiteral("Orvane");
const QString icon_file = QStringLiteral("icon.gif");
// "750x500+1400+400": 750 by 500 pixels, the window's left edge 1400 pixels
// from the screen's left, its top edge 400 pixels from the screen's top.
constexpr QSize window_size{750, 500};
constexpr QPoint window_position{1400, 400};

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    // Names the user's cache folder (~/.cache/orvane), which orvane-cli shares.
    setApplicationName(QStringLiteral("orvane"));
}

int Application::run()
{
    const std::unique_ptr<App> window = open_main_window(std::make_unique<QtDialogs>(), std::cerr);
    if (!window) {
        return 1;
    }
    window->show();
    return exec();
}

std::unique_ptr<App> Application::open_main_window(std::unique_ptr<Dialogs> dialogs, std::ostream& errors)
{
    auto window = std::make_unique<App>(std::move(dialogs));
    window->setWindowTitle(title);
    QImageReader icon(icon_file);
    icon.setDecideFormatFromContent(true);
    const QImage picture = icon.read();
    if (picture.isNull()) {
        errors << icon_file.toStdString() << ": cannot read the window icon: " << icon.errorString().toStdString()
               << std::endl;
        return nullptr;
    }
    window->setWindowIcon(QIcon(QPixmap::fromImage(picture)));
    window->resize(window_size);
    window->move(window_position);
    return window;
}

}  // namespace orvane
