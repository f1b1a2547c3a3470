#pragma once

#include <csignal>
#include <exception>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvane::testing {

// Runs `action` in a child process in which no file can grow beyond `limit`
// bytes (RLIMIT_FSIZE, with SIGXFSZ ignored): a write across the limit is
// cut short and the next one fails with EFBIG ("File too large"), the way
// writes fail on a full disk. Returns the message of the exception the
// action throws, "no error" when it ends normally, or "child failed".
inline std::string error_under_file_size_limit(rlim_t limit, const std::function<void()>& action)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return "child failed";
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit size_limit{limit, limit};
        setrlimit(RLIMIT_FSIZE, &size_limit);
        std::string message = "no error";
        try {
            action();
        } catch (const std::exception& error) {
            message = error.what();
        }
        const bool sent = write(pipe_ends[1], message.data(), message.size()) == static_cast<ssize_t>(message.size());
        _exit(sent ? 0 : 1);
    }
    close(pipe_ends[1]);
    std::string message;
    char buffer[256];
    for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) message.append(buffer, got);
    close(pipe_ends[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "child failed";
    }
    return message;
}

}  // namespace orvane::testing
