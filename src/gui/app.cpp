#include "app.h"

#include "about_text.h"

#include "astrolabe_page.h"
#include "common/error.h"
#include "qt_dialogs.h"
#include "results_page.h"
#include "star_map_page.h"
#include "start_page.h"
#include "user_map_page.h"

#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QMenuBar>

namespace orvane {

namespace {

template <typename P>
Page* build_page(QWidget* location, App& controller)
{
    return new P(location, controller);
}

}  // namespace

const std::array<App::PageClass, 5> App::frames = {{
    {"StartPage", &build_page<StartPage>},
    {"UserMapPage", &build_page<UserMapPage>},
    {"StarMapPage", &build_page<StarMapPage>},
    {"AstrolabePage", &build_page<AstrolabePage>},
    {"ResultsPage", &build_page<ResultsPage>},
}};

App::App() : App(std::make_unique<QtDialogs>()) {}

App::App(std::unique_ptr<Dialogs> dialogs)
    : dialogs_(std::move(dialogs)), working_folder_(QDir::currentPath()), container_(new QFrame(this))
{
    QPalette red = container_->palette();
    red.setColor(QPalette::Window, QColor("red"));
    container_->setPalette(red);
    container_->setAutoFillBackground(true);
    setCentralWidget(container_);

    // One cell that takes the whole container; every page fills it.
    auto* grid = new QGridLayout(container_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
    for (const PageClass& page_class : frames) {
        Page* page = page_class.create(container_, *this);
        framedict_.emplace(page_class.name, page);
        grid->addWidget(page, 0, 0);
    }
    show_frame(QStringLiteral("StartPage"));
}

// Closing the window does not stop a running worker: the bridge stops
// serving it, so that it never waits for the window, and the window waits
// for it before its pages go away.
App::~App()
{
    bridge_.close();
    workers_.wait_all();
}

void App::closeEvent(QCloseEvent* event)
{
    for (const auto& [name, page] : framedict_) {
        const QString unsaved = page->unsaved_work();
        if (!unsaved.isEmpty() &&
            !dialogs_->ask_yes_no(this, QStringLiteral("Quit?"), unsaved + QStringLiteral(" Quit without saving?"))) {
            event->ignore();
            return;
        }
    }
    const QString running = workers_.running_text();
    if (!running.isEmpty() &&
        !dialogs_->ask_yes_no(this, QStringLiteral("Quit?"), running + QStringLiteral(" Stop it and quit?"))) {
        event->ignore();
        return;
    }
    workers_.stop_all();
    event->accept();
}

void App::show_frame(const QString& page_name)
{
    const auto found = framedict_.find(page_name);
    if (found == framedict_.end()) {
        throw Error("show_frame: there is no page named " + page_name.toStdString());
    }
    Page* page = found->second;
    page->raise();
    // The bar shown before is disposed of once control returns to the
    // event loop, so a menu entry of it may call this.
    setMenuBar(page->menubar(*this));
}

void App::show_result(OpenedResult result)
{
    static_cast<ResultsPage*>(framedict_.at(QStringLiteral("ResultsPage")))->show_result(std::move(result));
    show_frame(QStringLiteral("ResultsPage"));
}

void App::show_atlas(const QString& path, AtlasResult atlas)
{
    static_cast<ResultsPage*>(framedict_.at(QStringLiteral("ResultsPage")))->show_atlas(path, std::move(atlas));
    show_frame(QStringLiteral("ResultsPage"));
}

void App::show_about()
{
    dialogs_->about(this, QStringLiteral("About Orvane"), about_text());
}

Page* App::raised_page() const
{
    // Raising a widget moves it to the end of its parent's children.
    const QObjectList& children = container_->children();
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        if (auto* page = qobject_cast<Page*>(*child)) {
            return page;
        }
    }
    return nullptr;
}

}  // namespace orvane
