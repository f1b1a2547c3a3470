#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

namespace orvane::cli {

// A progress line on the error stream, redrawn in place ("\r") as the
// count of work units grows: "searching: 412/1786 (23%)". It is drawn
// only when the stream is a terminal; otherwise the object stays silent.
// It redraws when the shown tenth of a percent changes, so a count
// reported per unit costs little; the line ends once the count reaches its
// total. One thread at a time.
class ProgressLine {
public:
    // `enabled`: whether to draw at all (by default: standard error is a terminal).
    explicit ProgressLine(std::string what, std::ostream& out, bool enabled = error_stream_is_terminal());
    // Ends a drawn line, so that what follows starts on a line of its own.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void draw(std::size_t done, std::size_t total);
    // Ends the line now (before other output on the stream).
    void finish();

    bool enabled() const { return enabled_; }
    static bool error_stream_is_terminal();

private:
    std::string what_;
    std::ostream& out_;
    bool enabled_;
    bool drawn_ = false;
    std::size_t shown_permille_ = 0;
    std::size_t shown_total_ = 0;  // 0: nothing shown yet
};

}  // namespace orvane::cli
