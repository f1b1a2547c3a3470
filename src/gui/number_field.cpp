/*
 * Handles typed numbers in two stages: a validator judges the text at each edit, and the readers
 * convert it when the value is needed, throwing Error if they can't. An empty text passes the
 * digit check but not the readers.
 */
#include "number_field.h"

#include "common/error.h"

#include <QLineEdit>

#include <charconv>
#include <string>

namespace orvane {

bool is_whole_number_up_to(const QString& text, int limit)
{
    long long value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        value = value * 10 + (c.unicode() - '0');
        // Stopping here also prevents overflow on long input: with limit 360, "36000" is refused
        // at 3600.
        if (value > limit) return false;
    }
    return true;
}

KeyValidator::KeyValidator(std::function<bool(const QString&)> allow, QObject* parent)
    : QValidator(parent), allow_(std::move(allow))
{
}

QValidator::State KeyValidator::validate(QString& input, int&) const
{
    // Intermediate is never returned, so `allow_` must also accept half-typed texts.
    return allow_(input) ? Acceptable : Invalid;
}

int read_whole_number(const QLineEdit& field, const char* what)
{
    const std::string text = field.text().toStdString();
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use, so "12a" is caught by the end check
    // and a value too large for int by the error code.
    if (text.empty() || result.ec != std::errc{} || result.ptr != text.data() + text.size()) {
        throw Error(std::string(what) + ": '" + text + "' is not a whole number");
    }
    return value;
}

double read_decimal(const QLineEdit& field, const char* what)
{
    const std::string text = field.text().trimmed().toStdString();
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The decimal mark is a point in every locale: "0,5" stops at the comma and is refused. "inf"
    // and "nan" do parse, so finiteness is for the caller to check.
    if (text.empty() || result.ec != std::errc{} || result.ptr != text.data() + text.size()) {
        throw Error(std::string(what) + ": '" + text + "' is not a number");
    }
    return value;
}

}  // namespace orvane
