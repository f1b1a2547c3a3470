/*
 * Streams JSON straight to the output, holding no document in memory. Values and opening brackets
 * first pass through separate(), which writes the comma or line break due there, judged by first_,
 * a stack with one flag per open container. Calls must nest properly, as brackets and keys are not
 * checked.
 */
#include "json_writer.h"

#include "number_text.h"

#include <cmath>
#include <cstdio>

namespace orvane {

void JsonWriter::new_line()
{
    out_ << '\n';
    for (std::size_t level = 0; level < first_.size(); ++level) out_ << "  ";
}

void JsonWriter::separate()
{
    // The value after a key stays on the key's line, so the flag is used up here in place of a
    // comma.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (first_.empty()) return;
    if (!first_.back()) out_ << (layout_ == Layout::OneLine ? ", " : ",");
    first_.back() = false;
    if (layout_ == Layout::Indented) new_line();
}

void JsonWriter::close(char bracket)
{
    // Read before the pop. The pop precedes new_line(), so the bracket is indented one level less
    // than the members.
    const bool empty = first_.back();
    first_.pop_back();
    if (layout_ == Layout::Indented && !empty) new_line();
    out_ << bracket;
}

void JsonWriter::begin_object()
{
    separate();
    out_ << '{';
    first_.push_back(true);
}

void JsonWriter::end_object()
{
    close('}');
}

void JsonWriter::begin_array()
{
    separate();
    out_ << '[';
    first_.push_back(true);
}

void JsonWriter::end_array()
{
    close(']');
}

void JsonWriter::key(std::string_view name)
{
    // Gives the name its comma and escaping. Setting after_key_ earlier would make this call
    // swallow it.
    value(name);
    out_ << ": ";
    after_key_ = true;
}

void JsonWriter::value(std::string_view text)
{
    separate();
    out_ << '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out_ << '\\' << c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out_ << escaped;
        } else {
            out_ << c;
        }
    }
    out_ << '"';
}

void JsonWriter::value(std::int64_t number)
{
    separate();
    out_ << number;
}

void JsonWriter::value(double number)
{
    separate();
    if (std::isnan(number)) {
        out_ << "NaN";
    } else if (std::isinf(number)) {
        out_ << (number < 0 ? "-Infinity" : "Infinity");
    } else {
        out_ << format_double(number);
    }
}

void JsonWriter::value(bool truth)
{
    separate();
    out_ << (truth ? "true" : "false");
}

void JsonWriter::null()
{
    separate();
    out_ << "null";
}

void JsonWriter::finish()
{
    out_ << '\n';
}

}  // namespace orvane
