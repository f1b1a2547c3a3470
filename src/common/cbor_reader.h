#pragma once

#include <QByteArray>
#include <QCborStreamReader>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// A strict reader over a whole file's bytes for our CBOR documents: every
// item must be of the expected type and, for keys, the expected text, in
// order. Any mismatch, truncation or excess throws Error with the file
// name. Byte strings are checked against the bytes actually left before
// they are read, so a hostile length never causes a large allocation.
class CborReader {
public:
    CborReader(const QByteArray& bytes, QString file_name);

    // The file's first items: a map, "type": type, "version": v <= max_version.
    // Returns the number of entries the map declares (after type and
    // version); with `version`, stores v there.
    std::uint64_t expect_header(std::string_view type, int max_version, std::string_view what, int* version = nullptr);

    std::uint64_t enter_map();  // a map of known length; returns its length
    void leave_container();
    void expect_key(std::string_view key);

    std::int64_t read_integer(std::int64_t min, std::int64_t max, std::string_view what);
    double read_double(std::string_view what);
    QString read_text(std::string_view what, qsizetype max_length = 4096);
    // A byte string of exactly `expected` bytes.
    QByteArray read_bytes(std::uint64_t expected, std::string_view what);
    // A byte string of exactly `expected` bytes, copied into `destination`.
    void read_bytes_into(char* destination, std::uint64_t expected, std::string_view what);
    // A byte string of any length up to the bytes left.
    QByteArray read_bytes(std::string_view what);
    // The whole document must have been consumed.
    void expect_end();

    [[noreturn]] void fail(std::string_view why) const;

    qsizetype bytes_left() const;

private:
    void expect_type(QCborStreamReader::Type type, std::string_view what);

    QByteArray bytes_;
    QString file_name_;
    QCborStreamReader reader_;
};

}  // namespace orvane
