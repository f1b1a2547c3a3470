#include "record_text.h"

#include "common/number_text.h"

namespace orvane {
namespace {

void append_quoted(std::string& out, std::string_view text)
{
    out += '\'';
    out += text;
    out += '\'';
}

}  // namespace

void RecordText::key(std::string_view name)
{
    if (!body_.empty()) body_ += ", ";
    append_quoted(body_, name);
    body_ += ": ";
}

RecordText& RecordText::integer(std::string_view name, std::int64_t value)
{
    key(name);
    body_ += std::to_string(value);
    return *this;
}

RecordText& RecordText::number(std::string_view name, double value)
{
    key(name);
    body_ += format_double(value);
    return *this;
}

RecordText& RecordText::text(std::string_view name, std::string_view value)
{
    key(name);
    append_quoted(body_, value);
    return *this;
}

std::string RecordText::str() const
{
    return '{' + body_ + '}';
}

}  // namespace orvane
