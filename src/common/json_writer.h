#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

namespace orvane {

// A small streaming JSON writer. Doubles use the shortest round-trip text
// (format_double); infinities and NaN are written as Infinity, -Infinity and
// NaN, which strict JSON readers refuse: writers of files for others keep
// to finite numbers.
//
// Layouts:
//   OneLine:  everything on one line, ", " and ": " separators; finish()
//             ends the line.
//   Indented: one member or element a line, indented by two spaces a level,
//             ": " after keys, empty containers as {} and []; finish()
//             ends the last line.
class JsonWriter {
public:
    enum class Layout { OneLine, Indented };

    explicit JsonWriter(std::ostream& out, Layout layout = Layout::OneLine) : out_(out), layout_(layout) {}

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    void key(std::string_view name);
    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void value(std::int64_t number);
    void value(int number) { value(static_cast<std::int64_t>(number)); }
    void value(double number);
    void value(bool truth);
    void null();
    void finish();  // ends the line

private:
    void separate();
    void close(char bracket);
    void new_line();

    std::ostream& out_;
    Layout layout_;
    std::vector<bool> first_;  // per open container: nothing written yet
    bool after_key_ = false;
};

}  // namespace orvane
