#include "stop_on_signals.h"

#include <csignal>
#include <utility>

namespace orvane::cli {
namespace {

// The first signal that asked the command to stop, or 0: the exit status
// names the stop the user asked for, not a later one.
std::atomic<int> stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void remember_stop_signal(int signal)
{
    int none = 0;
    stop_signal.compare_exchange_strong(none, signal);
}

struct sigaction previous_interrupt {};
struct sigaction previous_terminate {};

std::function<void()>& commit_hook()
{
    static std::function<void()> hook;
    return hook;
}

// Listens for `signal` unless it is ignored; `previous` keeps the handler
// to put back.
void listen_for(int signal, struct sigaction& previous)
{
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = remember_stop_signal;
    sigemptyset(&action.sa_mask);
    // The handler only sets a flag, so a read or write it interrupts goes
    // on: without this, a progress line drawn as Ctrl-C arrives would fail
    // and leave the error stream unusable for the message that follows.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

}  // namespace

StopOnSignals::StopOnSignals()
{
    stop_signal = 0;
    listen_for(SIGINT, previous_interrupt);
    listen_for(SIGTERM, previous_terminate);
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

void StopOnSignals::outputs_committed()
{
    if (commit_hook()) commit_hook()();
}

void StopOnSignals::set_commit_hook(std::function<void()> hook)
{
    commit_hook() = std::move(hook);
}

}  // namespace orvane::cli
