/*
 * Turns catalogue text into a list of converted entries in file order. Reading loads the whole
 * file and hands its bytes to the parser, which walks the lines, splits each at its bars and
 * converts the needed fields. A line that does not convert is dropped, while an overlong,
 * truncated or duplicate line ends the whole read with an error that gives its line number.
 */
#include "catalogue.h"

#include "common/error.h"
#include "common/number_fields.h"
#include "common/text_lines.h"

#include <QFile>

#include <optional>
#include <unordered_map>

namespace orvane {
namespace {

// Catalogue lines hold about 450 bytes. Anything far longer is no catalogue
// line, and splitting it would take memory in proportion to its separators.
constexpr std::size_t kMaxLineLength = 64 * 1024;
constexpr std::size_t kParallaxField = 11;

// Skipped covers only fields that do not convert; a missing field throws instead.
enum class LineOutcome { Kept, Skipped };

// Converts the fields of one split line. It holds a reference and a view, so the fields and the
// file name must outlive it.
class LineParser {
public:
    LineParser(const std::vector<std::string>& fields, std::string_view file_name, std::size_t line_number)
        : fields_(fields), file_name_(file_name), line_number_(line_number)
    {
    }

    // Takes the fields in the catalogue's conversion order; stops at the
    // first field that does not convert.
    LineOutcome parse(CatalogueEntry& entry) const
    {
        // The order of conversion decides between skipping and failing. A line that ends after
        // field 8 is skipped if field 5 is blank, but if fields 1, 5 and 8 convert, the request
        // for field 9 throws.
        const auto hip = to_integer(field(1));
        if (!hip) return LineOutcome::Skipped;
        entry.hip = *hip;
        for (auto [index, target] : {std::pair{5, &entry.mag}, {8, &entry.ra}, {9, &entry.de}}) {
            const auto value = to_double(field(index));
            if (!value) return LineOutcome::Skipped;
            *target = *value;
        }
        // Milliarcseconds per year become degrees per year here, so a field of 1000 is stored as
        // 0.000278.
        for (auto [index, target] : {std::pair{12, &entry.pm_ra}, {13, &entry.pm_de}}) {
            const auto value = to_double(field(index));
            if (!value) return LineOutcome::Skipped;
            *target = *value * DEG_PER_MAS;
        }
        // Field 11 precedes the fields just taken, so it is present.
        entry.parallax = to_double(fields_[kParallaxField]).value_or(std::numeric_limits<double>::quiet_NaN());
        return LineOutcome::Kept;
    }

private:
    // The bounds check tells a truncated line from one with an empty field, which is present and
    // merely fails to convert.
    const std::string& field(std::size_t index) const
    {
        if (index >= fields_.size()) {
            fail_at_line(file_name_, line_number_, "field " + std::to_string(index) + " is missing");
        }
        return fields_[index];
    }

    const std::vector<std::string>& fields_;
    std::string_view file_name_;
    std::size_t line_number_;
};

}  // namespace

std::vector<std::string> chop(std::string_view line)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const auto bar = line.find('|', start);
        // Without a further bar, npos as the length takes the rest of the line. "a||b|" gives "a",
        // "", "b" and "", since a start equal to the line's length is still valid for substr.
        pieces.emplace_back(trim(line.substr(start, bar == std::string_view::npos ? bar : bar - start)));
        if (bar == std::string_view::npos) return pieces;
        start = bar + 1;
    }
}

Catalogue Catalogue::parse(std::string_view text, std::string_view file_name)
{
    Catalogue catalogue;
    // Skipped lines never enter this map, so a HIP number on one does not clash with a later
    // usable line.
    std::unordered_map<std::int32_t, std::size_t> line_of_hip;  // of the lines kept
    for_each_line(text, [&](std::string_view line, std::size_t number) {
        if (line.size() > kMaxLineLength) {
            fail_at_line(file_name, number, "longer than " + std::to_string(kMaxLineLength) + " bytes");
        }
        if (trim(line).empty()) return;
        const auto fields = chop(line);
        CatalogueEntry entry;
        if (LineParser(fields, file_name, number).parse(entry) == LineOutcome::Skipped) return;
        // emplace leaves an existing entry untouched, so on a duplicate `first` still points at
        // the earlier line's number for the message.
        const auto [first, added] = line_of_hip.emplace(entry.hip, number);
        if (!added) {
            throw Error(std::string(file_name) + ": lines " + std::to_string(first->second) + " and " +
                        std::to_string(number) + " both hold HIP " + std::to_string(entry.hip));
        }
        catalogue.entries_.push_back(entry);
    });
    return catalogue;
}

Catalogue Catalogue::read(const std::string& path, const std::string& shown_name)
{
    const std::string& name = shown_name.empty() ? path : shown_name;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(name + ": cannot open the catalogue: " + file.errorString().toStdString());
    }
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got even after a failure, so the error state has to be checked
    // before the bytes are parsed as a complete catalogue.
    if (file.error() != QFileDevice::NoError) {
        throw Error(name + ": cannot read the catalogue: " + file.errorString().toStdString());
    }
    file.close();
    // The view borrows from `bytes`, which lives until parse returns; the entries hold only
    // numbers and keep nothing of it.
    return parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), name);
}

}  // namespace orvane
