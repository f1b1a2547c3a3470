#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// The printed form of an insertion-ordered map: "{'key': value, ...}".
// Text stands between apostrophes without escapes (keys and star keys hold
// letters, digits, blanks and underscores only), integers in decimal and
// doubles in the shortest round-trip form of format_double.
class RecordText {
public:
    RecordText& integer(std::string_view key, std::int64_t value);
    RecordText& number(std::string_view key, double value);
    RecordText& text(std::string_view key, std::string_view value);
    // The entries so far, between braces.
    std::string str() const;

private:
    void key(std::string_view name);

    std::string body_;
};

}  // namespace orvane
