#include "json_value_reader.h"

#include "error.h"
#include "number_text.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

// "line L, column C" of a byte offset, columns counted in characters.
std::string place_of(const QByteArray& bytes, qsizetype offset)
{
    offset = std::clamp<qsizetype>(offset, 0, bytes.size());
    int line = 1;
    int column = 1;
    for (qsizetype i = 0; i < offset; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\n') {
            ++line;
            column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

std::string json_item(const std::string& array, qsizetype index)
{
    return array + "[" + std::to_string(index) + "]";
}

std::string json_member_path(const std::string& object, const char* key)
{
    return object.empty() ? std::string(key) : object + "." + key;
}

void JsonValueReader::fail(const std::string& where, const std::string& problem) const
{
    throw Error(file_ + ": " + (where.empty() ? problem : where + ": " + problem));
}

QJsonObject JsonValueReader::root(const QByteArray& bytes, const std::string& what) const
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        fail(place_of(bytes, error.offset), "not JSON: " + error.errorString().toStdString());
    }
    if (!document.isObject()) fail("", "not " + what + " (not a JSON object)");
    return document.object();
}

int JsonValueReader::check_format(const QJsonObject& root, const char* format, int version, const std::string& what,
                                  const std::string& versioned) const
{
    const QJsonValue found = member(root, "", "format");
    if (!found.isString() || found.toString() != QLatin1String(format)) {
        fail("", "not " + what + " (\"format\" is not \"" + format + "\")");
    }
    const std::int64_t read = integer(member(root, "", "version"), "version", 1, kIntMax);
    if (read > version) {
        fail("", "written by a newer version of the tool (" + versioned + " version " + std::to_string(read) +
                     "; this one reads version " + std::to_string(version) + ")");
    }
    return int(read);
}

QJsonValue JsonValueReader::member(const QJsonObject& object, const std::string& where, const char* key) const
{
    const auto found = object.constFind(QLatin1String(key));
    if (found == object.constEnd()) fail(json_member_path(where, key), "missing");
    return *found;
}

QJsonObject JsonValueReader::object(const QJsonValue& value, const std::string& where) const
{
    if (!value.isObject()) fail(where, "expected an object");
    return value.toObject();
}

QJsonArray JsonValueReader::array(const QJsonValue& value, const std::string& where) const
{
    if (!value.isArray()) fail(where, "expected a list");
    return value.toArray();
}

std::string JsonValueReader::text(const QJsonValue& value, const std::string& where) const
{
    if (!value.isString()) fail(where, "expected a string");
    return value.toString().toStdString();
}

double JsonValueReader::number(const QJsonValue& value, const std::string& where) const
{
    if (!value.isDouble()) fail(where, "expected a number");
    const double number = value.toDouble();
    if (!std::isfinite(number)) fail(where, "expected a finite number");
    return number;
}

double JsonValueReader::number_in(const QJsonValue& value, const std::string& where, bool (*accepts)(double),
                                  const char* expected) const
{
    const double number = this->number(value, where);
    if (!accepts(number)) fail(where, std::string("expected ") + expected + ", not " + format_double(number));
    return number;
}

std::int64_t JsonValueReader::integer(const QJsonValue& value, const std::string& where, std::int64_t low,
                                      std::int64_t high) const
{
    const double number = this->number(value, where);
    if (number != std::trunc(number)) fail(where, "expected a whole number");
    if (number < double(low) || number > double(high)) {
        fail(where, "expected a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return static_cast<std::int64_t>(number);
}

bool JsonValueReader::boolean(const QJsonValue& value, const std::string& where) const
{
    if (!value.isBool()) fail(where, "expected true or false");
    return value.toBool();
}

bool JsonValueReader::optional_boolean(const QJsonObject& object, const std::string& where, const char* key) const
{
    if (!object.contains(QLatin1String(key))) return false;
    return boolean(object.value(QLatin1String(key)), json_member_path(where, key));
}

std::string JsonValueReader::text_or_null(const QJsonObject& object, const std::string& where, const char* key) const
{
    const QJsonValue value = member(object, where, key);
    if (value.isNull()) return {};
    const std::string read = text(value, json_member_path(where, key));
    if (read.empty()) fail(json_member_path(where, key), "expected a non-empty string or null");
    return read;
}

std::optional<double> JsonValueReader::number_or_null(const QJsonObject& object, const std::string& where,
                                                      const char* key) const
{
    const QJsonValue value = member(object, where, key);
    if (value.isNull()) return std::nullopt;
    return number(value, json_member_path(where, key));
}

QByteArray read_json_file(const QString& path, std::int64_t max_bytes, const std::string& kind)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(path.toStdString() + ": cannot open: " + file.errorString().toStdString());
    }
    if (file.size() > max_bytes) {
        throw Error(path.toStdString() + ": too large for " + kind + " (more than " +
                    std::to_string(max_bytes / (1024 * 1024)) + " MiB)");
    }
    // One byte more than the size is asked for: a file that grew meanwhile
    // then shows as trailing bytes, which the parser refuses.
    const QByteArray bytes = file.read(file.size() + 1);
    if (file.error() != QFileDevice::NoError) {
        throw Error(path.toStdString() + ": cannot read: " + file.errorString().toStdString());
    }
    return bytes;
}

}  // namespace orvane
