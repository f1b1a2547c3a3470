#pragma once

#include "results/opened_result.h"
#include "worker_bridge.h"

#include <QMainWindow>
#include <QString>

#include <array>
#include <map>
#include <memory>

class QFrame;

namespace orvane {

class Dialogs;
class Page;

// The main window. It creates the five pages once, stacks them in the one
// cell of its red page container, and from then on raises the page asked
// for and installs the menu bar that page builds. It holds no other state:
// each page holds its own.
class App : public QMainWindow {
    Q_OBJECT

public:
    // A page class: its name and how to build it with the page container as
    // `location` and the App as `controller`.
    struct PageClass {
        const char* name;
        Page* (*create)(QWidget* location, App& controller);
    };

    // StartPage, UserMapPage, StarMapPage, AstrolabePage, ResultsPage: the
    // order of creation.
    static const std::array<PageClass, 5> frames;

    // With the toolkit's dialogs.
    App();
    // With the given dialogs (tests script them).
    explicit App(std::unique_ptr<Dialogs> dialogs);
    ~App() override;

    // Raises the page of that class name and installs a freshly built menu
    // bar in place of the one shown before. Throws Error for an unknown name.
    void show_frame(const QString& page_name);
    // Shows `result` on the Results page and raises that page.
    void show_result(OpenedResult result);
    // Shows the atlas result written to `path` (its curve and best epoch)
    // on the Results page and raises that page.
    void show_atlas(const QString& path, AtlasResult atlas);
    // The About box: version, licence and the data's credits.
    void show_about();

    // Every page under its class name; filled at construction, never changed.
    const std::map<QString, Page*>& framedict() const { return framedict_; }
    // The page shown: the topmost of the container's pages.
    Page* raised_page() const;
    QFrame* page_container() const { return container_; }
    // The choosers and message boxes of every page.
    Dialogs& dialogs() const { return *dialogs_; }
    // The folder the pages work in: the catalogue, "Atlases", the result
    // files. The process's working directory when the window was made.
    const QString& working_folder() const { return working_folder_; }
    void set_working_folder(const QString& folder) { working_folder_ = folder; }
    // How the pages' workers reach the window, and the workers themselves.
    WorkerBridge& bridge() { return bridge_; }
    Workers& workers() { return workers_; }

protected:
    // While a page holds unsaved work, asks whether to quit without saving
    // it; while a page's worker runs, asks "A build is running. Stop it and
    // quit?" (or the search's text); Yes asks the workers to stop and lets
    // the window close, No keeps it open.
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Dialogs> dialogs_;
    QString working_folder_;
    QFrame* container_;
    std::map<QString, Page*> framedict_;
    WorkerBridge bridge_{this};
    // Declared last, so destroyed first: a running worker is waited for
    // (after the bridge has closed) before any page goes away.
    Workers workers_;
};

}  // namespace orvane
