#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

namespace orvane::cli {

// A small streaming JSON writer: one line, ", " and ": " separators.
// Doubles use the shortest round-trip text; infinities and NaN are written
// as Infinity, -Infinity and NaN.
class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out) : out_(out) {}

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
    void finish();  // ends the line

private:
    void separate();

    std::ostream& out_;
    std::vector<bool> first_;  // per open container: nothing written yet
    bool after_key_ = false;
};

}  // namespace orvane::cli
