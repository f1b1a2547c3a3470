#include "page_worker.h"

#include "app.h"
#include "common/error.h"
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

void start_page_worker(App& app, StatusRow& status, QPushButton& start, const QString& running_text,
                       std::function<void(WorkerBridge&, const Job&)> work)
{
    start.setEnabled(false);
    WorkerBridge& bridge = app.bridge();
    app.workers().start(running_text, [&bridge, &status, &start, work = std::move(work)](const Job& job) {
        const auto finish = [&](const std::function<void()>& show) {
            bridge.run([&] {
                show();
                start.setEnabled(true);
            });
        };
        try {
            bridge.run([&] { status.show_running(); });
            work(bridge, job);
            finish([&] { status.show_complete(); });
        } catch (const Cancelled& stopped) {
            std::cerr << stopped.what() << std::endl;
            finish([&] { status.show_cancelled(); });
        } catch (const std::exception& error) {
            std::cerr << error.what() << std::endl;
            const QString text = short_failure_text(error.what());
            finish([&] { status.show_failure(text); });
        }
    });
}

}  // namespace orvane
