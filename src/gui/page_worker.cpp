#include "page_worker.h"

#include "app.h"
#include "widgets/status_row.h"

#include <QPushButton>
#include <QString>

#include <exception>
#include <iostream>

namespace orvane {

namespace {

constexpr int longest_failure_text = 80;

}  // namespace

QString short_failure_text(const char* message)
{
    QString text = QStringLiteral("Failed: ") + QString::fromUtf8(message).section(QLatin1Char('\n'), 0, 0);
    if (text.size() > longest_failure_text) text = text.left(longest_failure_text - 3) + QStringLiteral("...");
    return text;
}

void start_page_worker(App& app, StatusRow& status, QPushButton& start, std::function<void(WorkerBridge&)> work)
{
    start.setEnabled(false);
    WorkerBridge& bridge = app.bridge();
    app.workers().start([&bridge, &status, &start, work = std::move(work)] {
        bridge.run([&] { status.show_running(); });
        try {
            work(bridge);
            bridge.run([&] {
                status.show_complete();
                start.setEnabled(true);
            });
        } catch (const std::exception& error) {
            std::cerr << error.what() << std::endl;
            const QString text = short_failure_text(error.what());
            bridge.run([&] {
                status.show_failure(text);
                start.setEnabled(true);
            });
        }
    });
}

}  // namespace orvane
