#pragma once

#include "error.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace orvane {

inline constexpr std::string_view kWhitespace = " \t\r\n\v\f";

// "hip_main.dat: line 12: " and the reason.
[[noreturn]] inline void fail_at_line(std::string_view file_name, std::size_t line_number, const std::string& why)
{
    throw Error(std::string(file_name) + ": line " + std::to_string(line_number) + ": " + why);
}

// The text without leading and trailing blanks, tabs and line ends.
inline std::string_view trim(std::string_view text)
{
    const auto first = text.find_first_not_of(kWhitespace);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kWhitespace);
    return text.substr(first, last - first + 1);
}

// Splits text into lines the way a text-mode reader does: "\n", "\r\n" and
// a lone "\r" each end a line; a final line end adds no empty line. Calls
// visit(line, number) with 1-based line numbers.
template <typename Visit>
void for_each_line(std::string_view text, Visit visit)
{
    std::size_t start = 0;
    std::size_t number = 1;
    while (start < text.size()) {
        // The first "\n", then the first "\r" before it: memchr scans many
        // bytes at a time, where find_first_of tests each against the set.
        const char* const data = text.data();
        const void* const newline = std::memchr(data + start, '\n', text.size() - start);
        std::size_t end = newline ? std::size_t(static_cast<const char*>(newline) - data) : text.size();
        if (const void* const carriage_return = std::memchr(data + start, '\r', end - start)) {
            end = std::size_t(static_cast<const char*>(carriage_return) - data);
        }
        if (end == text.size()) {
            visit(text.substr(start), number);
            return;
        }
        visit(text.substr(start, end - start), number++);
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
}

}  // namespace orvane
