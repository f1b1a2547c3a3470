#pragma once

#include <atomic>

namespace orvane::cli {

// While it lives, Ctrl-C (SIGINT) and SIGTERM ask the running command to
// stop instead of ending the process, so that it can remove what it has
// begun to write; the previous handlers come back afterwards.
class StopOnSignals {
public:
    StopOnSignals();
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

    // Whether a signal asked the command to stop; safe from any thread.
    static bool stop_requested();
    // The exit status of a stopped command: 128 + the signal's number
    // (130 for Ctrl-C, also when the stop came from elsewhere).
    static int exit_status();
};

}  // namespace orvane::cli
