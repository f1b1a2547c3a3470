#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace orvane {

// "list[3]"
std::string json_item(const std::string& array, qsizetype index);
// "object.key", or "key" at the root (an empty `object`).
std::string json_member_path(const std::string& object, const char* key);

// Reads the values of one JSON document of the tool strictly; every failure
// throws Error naming the file and the value's path from the document's
// root ("rankings.angle[0].fit.rms_px: expected a number").
class JsonValueReader {
public:
    static constexpr std::int64_t kIntMin = std::numeric_limits<int>::min();
    static constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();
    // Counts up to 2^53: every whole number a JSON reader keeps exactly.
    static constexpr std::int64_t kMaxCount = std::int64_t{1} << 53;

    explicit JsonValueReader(std::string file_name) : file_(std::move(file_name)) {}

    const std::string& file_name() const { return file_; }

    [[noreturn]] void fail(const std::string& where, const std::string& problem) const;

    // The document's root object; text that is not JSON fails with its
    // place ("line 3, column 7: not JSON: ..."), any other root with
    // "not <what> (not a JSON object)".
    QJsonObject root(const QByteArray& bytes, const std::string& what) const;

    // The "format" and "version" keys of the root: Error "not <what>
    // (\"format\" is not \"<format>\")" for another format, and "written by a
    // newer version of the tool (<versioned> version N; this one reads version
    // M)" for a later version. Returns the version the file says it has,
    // for a reader that still reads earlier ones.
    int check_format(const QJsonObject& root, const char* format, int version, const std::string& what,
                     const std::string& versioned) const;

    QJsonValue member(const QJsonObject& object, const std::string& where, const char* key) const;
    QJsonObject object(const QJsonValue& value, const std::string& where) const;
    QJsonArray array(const QJsonValue& value, const std::string& where) const;
    std::string text(const QJsonValue& value, const std::string& where) const;
    double number(const QJsonValue& value, const std::string& where) const;  // finite
    // A finite number that `accepts` takes; otherwise "expected <expected>,
    // not <the number>" ("expected a number from 0 to 1, not 1e+307").
    double number_in(const QJsonValue& value, const std::string& where, bool (*accepts)(double),
                     const char* expected) const;
    std::int64_t integer(const QJsonValue& value, const std::string& where, std::int64_t low, std::int64_t high) const;
    bool boolean(const QJsonValue& value, const std::string& where) const;
    // The boolean `key` of the object at `where`, or false when the object
    // lacks it (a key that files written before it existed do not have).
    bool optional_boolean(const QJsonObject& object, const std::string& where, const char* key) const;
    // A text or null (read as empty); an empty text is refused, since the
    // writers write null for it.
    std::string text_or_null(const QJsonObject& object, const std::string& where, const char* key) const;
    std::optional<double> number_or_null(const QJsonObject& object, const std::string& where, const char* key) const;

private:
    std::string file_;
};

// The bytes of a whole JSON file of at most `max_bytes`; Error naming the
// file when it cannot be read or is larger ("too large for <kind> (more
// than 64 MiB)").
QByteArray read_json_file(const QString& path, std::int64_t max_bytes, const std::string& kind);

}  // namespace orvane
