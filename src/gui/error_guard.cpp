/*
 * Turns an action that may throw into a yes or no answer, so that exceptions stop here. Both
 * overloads use one template and differ only in what happens to the message after it has gone to
 * the error stream.
 */
#include "error_guard.h"

#include "page_worker.h"
#include "widgets/status_row.h"

#include <exception>
#include <iostream>
#include <string>

namespace orvane {

namespace {

constexpr const char* unknown_failure = "an action failed for an unknown reason";

// Runs the action; on failure writes its message to the error stream and
// hands it to `report`.
template <typename Report>
bool run_reporting(const std::function<void()>& action, Report report) noexcept
{
    // Declared outside the try block because the text behind what() may be gone once the handler
    // ends.
    std::string message;
    try {
        action();
        return true;
    } catch (const std::exception& failure) {
        message = failure.what();
    } catch (...) {
        message = unknown_failure;
    }
    std::cerr << message << std::endl;
    // Showing the failure can throw too, and an exception leaving a noexcept function would end
    // the program.
    try {
        report(message);
    } catch (...) {
        std::cerr << "the failure could not be shown in the window" << std::endl;
    }
    return false;
}

}  // namespace

bool run_guarded(const std::function<void()>& action) noexcept
{
    return run_reporting(action, [](const std::string&) {});
}

bool run_guarded(const std::function<void()>& action, StatusRow& status) noexcept
{
    return run_reporting(
        action, [&status](const std::string& message) { status.show_failure(short_failure_text(message.c_str())); });
}

}  // namespace orvane
