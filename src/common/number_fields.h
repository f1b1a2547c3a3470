#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

// Numbers in the fields of the shipped text tables (the Hipparcos catalogue,
// the bright star catalogue): plain decimal notation, an optional leading
// "+", nothing else in the field.
namespace orvane {

// A leading "+" is dropped; a second sign after it makes the field invalid
// (returned as an empty view).
inline std::string_view without_plus(std::string_view text)
{
    if (text.empty() || text.front() != '+') return text;
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return {};
    return text;
}

inline std::optional<std::int32_t> to_integer(std::string_view field)
{
    const std::string_view text = without_plus(field);
    if (text.empty()) return std::nullopt;
    std::int32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// Plain decimal notation only: sign, digits, optional point and digits.
inline std::optional<double> to_double(std::string_view field)
{
    const std::string_view text = without_plus(field);
    const std::string_view unsigned_text = (!text.empty() && text.front() == '-') ? text.substr(1) : text;
    if (unsigned_text.empty()) return std::nullopt;
    bool has_digit = false;
    for (char c : unsigned_text) {
        if (c >= '0' && c <= '9') {
            has_digit = true;
        } else if (c != '.') {
            return std::nullopt;
        }
    }
    if (!has_digit) return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace orvane
