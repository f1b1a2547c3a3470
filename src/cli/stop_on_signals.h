#pragma once

#include <atomic>
#include <functional>

namespace orvane::cli {

// While it lives, Ctrl-C (SIGINT) and SIGTERM ask the running command to
// stop instead of ending the process, so that it can remove what it has
// begun to write; the previous handlers come back afterwards. A signal
// that was ignored when it was made (a job started in the background by a
// script inherits an ignored SIGINT) stays ignored, as shells expect.
// orvane-cli keeps one alive until the command has returned its status, so
// that a signal arriving once the outputs are committed is reported as too
// late instead of ending the process.
class StopOnSignals {
public:
    StopOnSignals();
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

    // Whether a signal asked the command to stop; safe from any thread.
    static bool stop_requested();
    // The exit status of a stopped command: 128 + the first signal's
    // number (130 for Ctrl-C, also when the stop came from elsewhere).
    static int exit_status();

    // Called by a command once its outputs are in place, before it prints
    // them: from there on a stop is too late to honour. Runs the hook a
    // test sets (to raise a signal at exactly that point); nothing otherwise.
    static void outputs_committed();
    static void set_commit_hook(std::function<void()> hook);
};

}  // namespace orvane::cli
