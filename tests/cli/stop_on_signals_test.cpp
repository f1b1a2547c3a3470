// While a command listens for Ctrl-C, the signal only asks it to stop: a
// read or write the signal arrives in finishes as it would have, so the
// command can still tell the user that it stopped and why.
#include "cli/stop_on_signals.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

namespace orvane::cli {
namespace {

TEST(StopOnSignals, ASignalDuringABlockedReadLetsTheReadFinish)
{
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const StopOnSignals stop;
    ssize_t got = 0;
    int error = 0;
    std::thread reader([&] {
        char byte = 0;
        got = ::read(pipe_ends[0], &byte, 1);
        error = errno;
    });
    // Long enough for the reader to be waiting in read() on any machine;
    // if it is not yet, the signal comes before the read and the test
    // still holds.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(::pthread_kill(reader.native_handle(), SIGINT), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(::write(pipe_ends[1], "x", 1), 1);
    reader.join();
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    EXPECT_EQ(got, 1) << "errno " << error;
    EXPECT_TRUE(StopOnSignals::stop_requested());
    EXPECT_EQ(StopOnSignals::exit_status(), 130);
}

// A job started in the background by a script inherits an ignored SIGINT:
// it stays ignored while the command runs and afterwards; SIGTERM still
// asks the command to stop.
TEST(StopOnSignals, AnIgnoredSignalStaysIgnored)
{
    struct sigaction before {};
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGINT, &ignore, &before), 0);
    {
        const StopOnSignals stop;
        ASSERT_EQ(std::raise(SIGINT), 0);
        EXPECT_FALSE(StopOnSignals::stop_requested());
        ASSERT_EQ(std::raise(SIGTERM), 0);
        EXPECT_TRUE(StopOnSignals::stop_requested());
        EXPECT_EQ(StopOnSignals::exit_status(), 128 + SIGTERM);
    }
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    sigaction(SIGINT, &before, nullptr);
}

// The status names the stop the user asked for, whatever follows it.
TEST(StopOnSignals, TheFirstSignalGivesTheStatus)
{
    const StopOnSignals stop;
    ASSERT_EQ(std::raise(SIGINT), 0);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_EQ(StopOnSignals::exit_status(), 130);
}

}  // namespace
}  // namespace orvane::cli
