#pragma once

#include <functional>
#include <utility>

namespace orvane {

class StatusRow;

// The one guard every user action of the window runs through (a button, a
// menu entry, a canvas click, a slider move). A failure abandons the rest
// of the action, whatever it had done stays done, its message is written to
// the error stream as one line, and the window stays usable: nothing
// escapes into the toolkit's event loop. Returns whether the action ran to
// its end.
bool run_guarded(const std::function<void()>& action) noexcept;

// The same guard for an action of a page with a status row: a failure is
// also shown there, as the short red message a failed worker shows.
bool run_guarded(const std::function<void()>& action, StatusRow& status) noexcept;

// `action` wrapped in the guard, ready to connect to a signal.
template <typename Action>
auto guarded(Action action)
{
    return [action = std::move(action)]() { run_guarded(action); };
}

template <typename Action>
auto guarded(Action action, StatusRow& status)
{
    return [action = std::move(action), &status]() { run_guarded(action, status); };
}

}  // namespace orvane
