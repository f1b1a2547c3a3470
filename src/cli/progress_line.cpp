#include "progress_line.h"

#include <unistd.h>

#include <iostream>
#include <utility>

namespace orvane::cli {
namespace {

// The error stream's own buffer: a stream redirected in-process (a test
// capturing it) is no terminal, whatever file descriptor 2 is.
std::streambuf* const kErrorStreamBuffer = std::cerr.rdbuf();

}  // namespace

ProgressLine::ProgressLine(std::string what, std::ostream& out, bool enabled)
    : what_(std::move(what)), out_(out), enabled_(enabled)
{
}

ProgressLine::~ProgressLine()
{
    finish();
}

bool ProgressLine::error_stream_is_terminal()
{
    return std::cerr.rdbuf() == kErrorStreamBuffer && ::isatty(STDERR_FILENO) == 1;
}

void ProgressLine::draw(std::size_t done, std::size_t total)
{
    if (!enabled_ || total == 0) return;
    const std::size_t permille = done >= total ? 1000 : done * 1000 / total;
    if (permille == shown_permille_ && total == shown_total_) return;
    shown_permille_ = permille;
    shown_total_ = total;
    out_ << '\r' << what_ << ": " << done << '/' << total << " (" << permille / 10 << "%)" << std::flush;
    drawn_ = true;
    if (done >= total) finish();  // whatever follows starts on a line of its own
}

void ProgressLine::finish()
{
    if (drawn_) out_ << '\n' << std::flush;
    drawn_ = false;
}

}  // namespace orvane::cli
