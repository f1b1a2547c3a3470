/*
 * Turns a double into text in two steps: shortest_digits() takes sign, digits and decimal exponent
 * from std::to_chars, then format_double() picks positional() or exponential() by that exponent.
 * Zero, infinities and NaN are answered first, so the helpers see finite, non-zero values.
 */
#include "number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace orvane {
namespace {

struct DecimalDigits {
    bool negative = false;
    std::string digits;  // significant digits, no leading or trailing zeros beyond the first
    int exponent = 0;    // decimal exponent of the first digit
};

// Splits the shortest scientific form ("-1.2345e-05") into sign, digits and exponent.
DecimalDigits shortest_digits(double value)
{
    std::array<char, 64> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));

    DecimalDigits out;
    if (text.front() == '-') {
        out.negative = true;
        text.remove_prefix(1);
    }
    const auto e_pos = text.find('e');
    for (char c : text.substr(0, e_pos)) {
        if (c != '.') out.digits.push_back(c);
    }
    // from_chars accepts a minus but no plus, so the "+" of "e+20" is stepped over.
    std::from_chars(text.data() + e_pos + 1 + (text[e_pos + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    out.exponent);
    return out;
}

std::string positional(const DecimalDigits& d)
{
    std::string out;
    const int count = static_cast<int>(d.digits.size());
    // 0.00123 has digits "123" and exponent -3: two zeros follow "0.", then the digits.
    if (d.exponent < 0) {
        out = "0.";
        out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
        out += d.digits;
    } else if (d.exponent + 1 >= count) {
        // 1200 has digits "12" and exponent 3: 3 + 1 - 2 = 2 zeros are appended, giving "1200.0".
        out = d.digits;
        out.append(static_cast<std::size_t>(d.exponent + 1 - count), '0');
        out += ".0";
    } else {
        // 12.5 has digits "125" and exponent 1, so two digits stand before the point.
        out = d.digits.substr(0, static_cast<std::size_t>(d.exponent + 1));
        out += '.';
        out += d.digits.substr(static_cast<std::size_t>(d.exponent + 1));
    }
    return out;
}

std::string exponential(const DecimalDigits& d)
{
    std::string out(1, d.digits.front());
    if (d.digits.size() > 1) {
        out += '.';
        out += d.digits.substr(1);
    }
    const int magnitude = d.exponent < 0 ? -d.exponent : d.exponent;
    out += d.exponent < 0 ? "e-" : "e+";
    // Exponent 5 becomes "05"; 100 keeps its three digits.
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
    return out;
}

}  // namespace

std::string format_double(double value)
{
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // Negative zero compares equal to 0.0, so signbit has to tell them apart.
    if (value == 0.0) return std::signbit(value) ? "-0.0" : "0.0";

    const DecimalDigits d = shortest_digits(value);
    std::string body = (d.exponent >= -4 && d.exponent < 16) ? positional(d) : exponential(d);
    return d.negative ? "-" + body : body;
}

}  // namespace orvane
