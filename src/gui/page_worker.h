#pragma once

#include <QString>

#include <functional>

class QPushButton;

namespace orvane {

class App;
class StatusRow;
class WorkerBridge;

// Starts a page's computation on a worker thread of its own, the one way
// the Star Map and Astrolabe pages run their work:
//  - on the GUI thread, now: the Start button is disabled, so a second run
//    of the page cannot start while this one runs;
//  - on the worker: the status row shows the moving bar, `work` runs (it
//    reaches the window only through the bridge it is given), then the row
//    shows "Complete!";
//  - when `work` throws: its message goes to the error stream, the bar stops
//    and the row shows a short message in red instead.
// Either way the Start button is enabled again. After the main window has
// closed the bridge runs nothing and the worker ends without waiting.
void start_page_worker(App& app, StatusRow& status, QPushButton& start, std::function<void(WorkerBridge&)> work);

// The short form of a failure shown in a status row.
QString short_failure_text(const char* message);

}  // namespace orvane
