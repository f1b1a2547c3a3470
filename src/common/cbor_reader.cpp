/*
 * Walks a CBOR document from front to back with one QCborStreamReader, whose position is the state
 * the methods share. A caller reads the header, then keys and values in the file's order, leaves
 * each map it has entered and finishes with expect_end(). The typed reads check an item's type
 * before taking its value, then move on to the next item. Mismatches go to fail(), which throws,
 * so code after a check can rely on what it tested.
 */
#include "cbor_reader.h"

#include "error.h"

#include <limits>

namespace orvane {

// The reader is built on the member, not the parameter, so bytes_ has to stay declared before
// reader_: members are initialised in declaration order.
CborReader::CborReader(const QByteArray& bytes, QString file_name)
    : bytes_(bytes), file_name_(std::move(file_name)), reader_(bytes_)
{
}

void CborReader::fail(std::string_view why) const
{
    throw Error(file_name_.toStdString() + ": " + std::string(why));
}

qsizetype CborReader::bytes_left() const
{
    return bytes_.size() - static_cast<qsizetype>(reader_.currentOffset());
}

// Only looks at the current item without consuming it, so the read_bytes() overloads can each
// repeat the test.
void CborReader::expect_type(QCborStreamReader::Type type, std::string_view what)
{
    if (reader_.lastError() != QCborError::NoError || reader_.type() != type) {
        fail("corrupt file: " + std::string(what) + " is missing or of the wrong type");
    }
}

std::uint64_t CborReader::expect_header(std::string_view type, int max_version, std::string_view what,
                                        int* version_read)
{
    const std::string not_ours = "not " + std::string(what);
    if (reader_.type() != QCborStreamReader::Map || !reader_.isLengthKnown()) fail(not_ours);
    const std::uint64_t entries = enter_map();
    // Whatever fails up to the type's text means some other kind of file, so each error in this
    // block becomes not_ours. The version is read after it and keeps its own messages.
    try {
        if (entries < 2) fail(not_ours);
        expect_key("type");
        if (read_text("type", 64) != QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size()))) {
            fail(not_ours);
        }
    } catch (const Error&) {
        fail(not_ours);
    }
    expect_key("version");
    // The upper bound keeps the later cast to int in range.
    const auto version = read_integer(1, std::numeric_limits<std::int32_t>::max(), "version");
    if (version > max_version) {
        fail("format version " + std::to_string(version) + " is newer than this tool reads (" +
             std::to_string(max_version) + ")");
    }
    if (version_read) *version_read = static_cast<int>(version);
    // Cannot wrap, since fewer than 2 entries were refused above; a map of 5 entries gives 3.
    return entries - 2;
}

std::uint64_t CborReader::enter_map()
{
    expect_type(QCborStreamReader::Map, "a map");
    if (!reader_.isLengthKnown()) fail("corrupt file: a map of unknown length");
    const std::uint64_t length = reader_.length();
    // Each entry takes at least two bytes.
    if (length > static_cast<std::uint64_t>(bytes_left())) fail("truncated file");
    reader_.enterContainer();
    return length;
}

// Call it once the map's entries are all read: one left over is an error, not skipped.
void CborReader::leave_container()
{
    if (reader_.lastError() != QCborError::NoError) fail("truncated or corrupt file");
    if (reader_.hasNext()) fail("corrupt file: unexpected extra entries");
    reader_.leaveContainer();
}

void CborReader::expect_key(std::string_view key)
{
    const QString text = read_text("a key", 64);
    if (text != QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()))) {
        fail("corrupt file: expected the entry \"" + std::string(key) + "\", found \"" + text.toStdString() + "\"");
    }
}

std::int64_t CborReader::read_integer(std::int64_t min, std::int64_t max, std::string_view what)
{
    const auto type = reader_.type();
    if (reader_.lastError() != QCborError::NoError ||
        (type != QCborStreamReader::UnsignedInteger && type != QCborStreamReader::NegativeInteger)) {
        fail("corrupt file: " + std::string(what) + " is not an integer");
    }
    // toNegativeInteger() gives the magnitude, so -1 arrives as 1. The lowest int64, -2^63,
    // becomes 2^63 - 1 after the subtraction and just passes. CBOR's lowest integer, -2^64, has a
    // magnitude that wraps to 0; subtracting 1 turns it into the largest quint64, which is
    // refused.
    if (type == QCborStreamReader::NegativeInteger &&
        quint64(reader_.toNegativeInteger()) - 1 > quint64(std::numeric_limits<std::int64_t>::max())) {
        fail("corrupt file: " + std::string(what) + " is out of range");
    }
    if (type == QCborStreamReader::UnsignedInteger &&
        reader_.toUnsignedInteger() > quint64(std::numeric_limits<std::int64_t>::max())) {
        fail("corrupt file: " + std::string(what) + " is out of range");
    }
    const std::int64_t value = reader_.toInteger();
    if (value < min || value > max) fail("corrupt file: " + std::string(what) + " is out of range");
    reader_.next();
    return value;
}

// Takes only a 64-bit float; an integer or a shorter float is refused, not converted.
double CborReader::read_double(std::string_view what)
{
    expect_type(QCborStreamReader::Double, what);
    const double value = reader_.toDouble();
    reader_.next();
    return value;
}

QString CborReader::read_text(std::string_view what, qsizetype max_length)
{
    expect_type(QCborStreamReader::String, what);
    // The length counts UTF-8 bytes, not characters, so "é" uses up 2 of max_length.
    if (!reader_.isLengthKnown() || reader_.length() > quint64(max_length) ||
        reader_.length() > quint64(bytes_left())) {
        fail("corrupt file: " + std::string(what) + " is too long");
    }
    QString text;
    auto chunk = reader_.readString();
    // The loop has to run until the status is no longer Ok: the call that reports the end of the
    // string also moves the reader past it.
    while (chunk.status == QCborStreamReader::Ok) {
        text += chunk.data;
        chunk = reader_.readString();
    }
    if (chunk.status == QCborStreamReader::Error) fail("truncated or corrupt file");
    return text;
}

QByteArray CborReader::read_bytes(std::string_view what)
{
    expect_type(QCborStreamReader::ByteArray, what);
    if (!reader_.isLengthKnown()) fail("corrupt file: " + std::string(what) + " has no length");
    return read_bytes(reader_.length(), what);
}

QByteArray CborReader::read_bytes(std::uint64_t expected, std::string_view what)
{
    expect_type(QCborStreamReader::ByteArray, what);
    if (expected > quint64(bytes_left())) fail("truncated file");
    // Can stay uninitialised because read_bytes_into() either fills every byte or throws.
    QByteArray data(static_cast<qsizetype>(expected), Qt::Uninitialized);
    read_bytes_into(data.data(), expected, what);
    return data;
}

// The caller provides room for `expected` bytes; after a throw, part of them may already be
// overwritten.
void CborReader::read_bytes_into(char* destination, std::uint64_t expected, std::string_view what)
{
    expect_type(QCborStreamReader::ByteArray, what);
    if (!reader_.isLengthKnown() || reader_.length() != expected) {
        fail("corrupt file: " + std::string(what) + " has the wrong length");
    }
    if (expected > quint64(bytes_left())) fail("truncated file");
    const auto size = static_cast<qsizetype>(expected);
    qsizetype filled = 0;
    while (true) {
        const auto result = reader_.readStringChunk(destination + filled, size - filled);
        if (result.status == QCborStreamReader::Error) fail("truncated or corrupt file");
        if (result.status == QCborStreamReader::EndOfString) break;
        filled += result.data;
    }
    if (filled != size) fail("truncated file");
}

void CborReader::expect_end()
{
    if (reader_.lastError() != QCborError::NoError) fail("truncated or corrupt file");
    if (reader_.currentOffset() != bytes_.size()) fail("corrupt file: unexpected bytes after the end");
}

}  // namespace orvane
