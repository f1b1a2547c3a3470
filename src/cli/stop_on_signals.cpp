#include "stop_on_signals.h"

#include <csignal>

namespace orvane::cli {
namespace {

// The signal that asked the command to stop, or 0.
std::atomic<int> stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void remember_stop_signal(int signal)
{
    stop_signal = signal;
}

struct sigaction previous_interrupt {};
struct sigaction previous_terminate {};

}  // namespace

StopOnSignals::StopOnSignals()
{
    stop_signal = 0;
    struct sigaction action {};
    action.sa_handler = remember_stop_signal;
    sigemptyset(&action.sa_mask);
    // The handler only sets a flag, so a read or write it interrupts goes
    // on: without this, a progress line drawn as Ctrl-C arrives would fail
    // and leave the error stream unusable for the message that follows.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previous_interrupt);
    sigaction(SIGTERM, &action, &previous_terminate);
}

StopOnSignals::~StopOnSignals()
{
    sigaction(SIGINT, &previous_interrupt, nullptr);
    sigaction(SIGTERM, &previous_terminate, nullptr);
}

bool StopOnSignals::stop_requested()
{
    return stop_signal != 0;
}

int StopOnSignals::exit_status()
{
    return 128 + (stop_signal != 0 ? stop_signal.load() : SIGINT);
}

}  // namespace orvane::cli
