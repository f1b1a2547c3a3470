#include "star_labels.h"

#include "common/error.h"
#include "common/file_bytes.h"
#include "common/text_lines.h"

#include <QString>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

namespace orvane {
namespace {

// Hipparcos numbers run from 1 to 120416.
constexpr std::int32_t kMaxHip = 120416;

// The length of the UTF-8 sequence at text[i], or 0 where there is none
// (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF).
std::size_t utf8_sequence_length(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned min_second = 0x80;
    unsigned max_second = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) min_second = 0xA0;
        if (lead == 0xED) max_second = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) min_second = 0x90;
        if (lead == 0xF4) max_second = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size() || byte(i + 1) < min_second || byte(i + 1) > max_second) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    }
    return length;
}

// A line of text addressed by character, as both tables count their
// columns. assign() checks that the line is UTF-8 without control
// characters (a tab would shift every column after it). One object serves
// a whole file, reusing its buffer.
class CharLine {
public:
    explicit CharLine(std::string_view file_name) : file_name_(file_name) {}

    void assign(std::string_view line, std::size_t number)
    {
        line_ = line;
        offsets_.clear();
        // Nearly every line is printable ASCII, where a character is a byte:
        // no offsets are needed.
        printable_ascii_ = std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
        if (printable_ascii_) return;
        for (std::size_t i = 0; i < line.size();) {
            const std::size_t length = utf8_sequence_length(line, i);
            if (length == 0) {
                fail_at_line(file_name_, number, "not UTF-8 text (byte " + std::to_string(i + 1) + ")");
            }
            if (static_cast<unsigned char>(line[i]) < 0x20 || line[i] == 0x7F) {
                fail_at_line(file_name_, number,
                             "a control character at character " + std::to_string(offsets_.size() + 1));
            }
            offsets_.push_back(i);
            i += length;
        }
        offsets_.push_back(line.size());
    }

    std::size_t size() const { return printable_ascii_ ? line_.size() : offsets_.size() - 1; }
    bool is_blank(std::size_t index) const { return line_[offset(index)] == ' '; }
    // Characters [first, end), cut to the line's end.
    std::string_view chars(std::size_t first, std::size_t end) const
    {
        first = std::min(first, size());
        end = std::clamp(end, first, size());
        return line_.substr(offset(first), offset(end) - offset(first));
    }

private:
    std::size_t offset(std::size_t index) const { return printable_ascii_ ? index : offsets_[index]; }

    std::string_view file_name_;
    std::string_view line_;
    bool printable_ascii_ = true;
    std::vector<std::size_t> offsets_;  // of each character, then of the line's end, unless printable_ascii_
};

bool is_ascii_digits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<std::int32_t> to_hip(std::string_view text)
{
    if (!is_ascii_digits(text)) return std::nullopt;
    std::int32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc{} || value < 1 || value > kMaxHip) return std::nullopt;
    return value;
}

// A constellation abbreviation: "UMa", "CVn", "Psc".
bool is_constellation(std::string_view text)
{
    const auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return text.size() == 3 && text[0] >= 'A' && text[0] <= 'Z' && is_letter(text[1]) && is_letter(text[2]);
}

// The UTF-8 bytes of a lower-case Greek letter at the start of text: 2, or 0
// where there is none. U+03B1..U+03BF are CE B1..CE BF, U+03C0..U+03C9 are
// CF 80..CF 89, and the symbol ϕ (U+03D5), which the IAU table writes for
// phi, is CF 95.
std::size_t greek_letter_length(std::string_view text)
{
    if (text.size() < 2) return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    const auto next = static_cast<unsigned char>(text[1]);
    const bool greek = (lead == 0xCE && next >= 0xB1 && next <= 0xBF) ||
                       (lead == 0xCF && ((next >= 0x80 && next <= 0x89) || next == 0x95));
    return greek ? 2 : 0;
}

// A Bayer letter with its optional component number: "α", "κ1". The symbol
// ϕ is written as the letter φ, as in the bright star catalogue.
std::optional<std::string> bayer_letter(std::string_view text)
{
    const std::size_t letter = greek_letter_length(text);
    if (letter == 0) return std::nullopt;
    const std::string_view number = text.substr(letter);
    if (!number.empty() && !is_ascii_digits(number)) return std::nullopt;
    std::string result =
        text.substr(0, letter) == "\u03D5" ? std::string("\u03C6") : std::string(text.substr(0, letter));
    return result.append(number);
}

// ---- IAU-CSN.txt -------------------------------------------------------

constexpr std::string_view kIauHeaderStart = "#(1)";
// The columns taken, by their number in the header, and their headings.
constexpr std::size_t kIauName = 2;
constexpr std::size_t kIauGreekId = 5;
constexpr std::size_t kIauConstellation = 6;
constexpr std::size_t kIauHip = 11;
constexpr std::array<std::pair<std::size_t, std::string_view>, 4> kIauHeadings{
    {{kIauName, "Name/Diacritics"}, {kIauGreekId, "ID"}, {kIauConstellation, "Con"}, {kIauHip, "HIP"}}};

// The columns of the numbered header line "#(1)   (2) ...": the character
// at which each column starts, column k at index k - 1. The first column
// starts at the line's start: the "#" that marks the header stands over
// its first character.
std::vector<std::size_t> iau_column_starts(const CharLine& header, std::string_view file_name, std::size_t number)
{
    std::vector<std::size_t> starts;
    std::size_t i = 1;
    while (i < header.size()) {
        if (header.is_blank(i)) {
            ++i;
            continue;
        }
        const std::size_t begin = i;
        while (i < header.size() && !header.is_blank(i)) ++i;
        const std::string expected = "(" + std::to_string(starts.size() + 1) + ")";
        if (header.chars(begin, i) != expected) {
            fail_at_line(file_name, number,
                         "column heading " + expected + " expected at character " + std::to_string(begin + 1));
        }
        starts.push_back(starts.empty() ? 0 : begin);
    }
    if (starts.size() < kIauHip) {
        fail_at_line(file_name, number,
                     std::to_string(starts.size()) + " numbered columns, expected at least " + std::to_string(kIauHip));
    }
    return starts;
}

// The line under the numbered header names the columns; those we take must
// stand where their numbers do.
void check_iau_headings(const CharLine& names, const std::vector<std::size_t>& starts, std::string_view file_name,
                        std::size_t number)
{
    for (const auto& [column, heading] : kIauHeadings) {
        const std::size_t start = starts[column - 1];
        if (names.chars(start, start + heading.size() + 1) != std::string(heading) + " ") {
            fail_at_line(file_name, number,
                         "column (" + std::to_string(column) + ") is not headed \"" + std::string(heading) + "\"");
        }
    }
}

// The trimmed text of each column of a data line. A column's cell starts
// at its heading, or earlier when a right-aligned value begins before it,
// but always just after a blank. Columns past the line's end are empty.
std::vector<std::string_view> iau_cells(const CharLine& line, const std::vector<std::size_t>& starts,
                                        std::string_view file_name, std::size_t number)
{
    std::vector<std::size_t> cuts{0};
    for (std::size_t k = 1; k < starts.size(); ++k) {
        std::size_t cut = starts[k];
        if (cut < line.size()) {
            while (cut > starts[k - 1] + 1 && !line.is_blank(cut - 1)) --cut;
            if (!line.is_blank(cut - 1)) {
                fail_at_line(file_name, number,
                             "column (" + std::to_string(k + 1) + ") is not separated from column (" +
                                 std::to_string(k) + ") by a blank");
            }
        }
        cuts.push_back(std::min(cut, line.size()));
    }
    cuts.push_back(line.size());
    std::vector<std::string_view> cells;
    for (std::size_t k = 0; k < starts.size(); ++k) cells.push_back(trim(line.chars(cuts[k], cuts[k + 1])));
    // The columns taken hold a value ("_" where there is none), and so does
    // the last but one (the date), so that a cut line is not read as a row.
    // Other columns may be blank (a component is sometimes left so).
    for (const std::size_t column : {kIauName, kIauGreekId, kIauConstellation, kIauHip, starts.size() - 1}) {
        if (cells[column - 1].empty()) {
            fail_at_line(file_name, number, "column (" + std::to_string(column) + ") is empty");
        }
    }
    return cells;
}

std::optional<IauStarName> iau_star_name(const std::vector<std::string_view>& cells, std::string_view file_name,
                                         std::size_t number)
{
    const std::string_view hip_text = cells[kIauHip - 1];
    if (hip_text == "_") return std::nullopt;
    const auto hip = to_hip(hip_text);
    if (!hip) fail_at_line(file_name, number, "bad HIP number \"" + std::string(hip_text) + "\"");
    const std::string_view name = cells[kIauName - 1];
    if (name == "_") fail_at_line(file_name, number, "no name");
    const std::string_view constellation = cells[kIauConstellation - 1];
    if (!is_constellation(constellation)) {
        fail_at_line(file_name, number, "bad constellation \"" + std::string(constellation) + "\"");
    }
    IauStarName star{*hip, std::string(name), {}};
    // The ID column also holds Flamsteed numbers ("80") and variable-star
    // names ("Y", "V2500"): only a Greek letter is a Bayer designation.
    if (const auto letter = bayer_letter(cells[kIauGreekId - 1])) {
        star.bayer = *letter + " " + std::string(constellation);
    }
    return star;
}

// ---- os-bright-star-catalog-hip.utf8 -------------------------------------

struct FixedField {
    std::size_t start;  // 1-based, in characters
    std::size_t width;
};

// Fields 1 to 28 of the ReadMe, in its order (it numbers the B-V colour,
// field 19, as "29").
constexpr std::array<FixedField, 28> kBscFields{
    {{1, 6},    {9, 16},  {27, 16}, {45, 12}, {59, 13}, {73, 7},   {81, 8},  {90, 8},   {99, 7},  {107, 6},
     {114, 6},  {121, 6}, {128, 6}, {135, 6}, {142, 5}, {148, 5},  {154, 1}, {156, 12}, {169, 6}, {176, 1},
     {178, 10}, {189, 6}, {196, 4}, {201, 7}, {209, 7}, {217, 14}, {232, 3}, {236, 27}}};
constexpr std::size_t kBscHip = 1;
constexpr std::size_t kBscBayer = 24;
constexpr std::size_t kBscFlamsteed = 25;
constexpr std::size_t kBscConstellation = 27;
constexpr std::size_t kBscLineLength = kBscFields.back().start - 1 + kBscFields.back().width;

std::string_view bsc_field(const CharLine& line, std::size_t field)
{
    const FixedField& f = kBscFields[field - 1];
    return trim(line.chars(f.start - 1, f.start - 1 + f.width));
}

// The line must reach the last field's end, and everything between and
// after the fields must be blank: text there means shifted columns.
void check_bsc_layout(const CharLine& line, std::string_view file_name, std::size_t number)
{
    if (line.size() < kBscLineLength) {
        fail_at_line(file_name, number,
                     std::to_string(line.size()) + " characters, expected at least " + std::to_string(kBscLineLength));
    }
    std::size_t next = 0;  // the first character after the previous field
    for (std::size_t k = 0; k <= kBscFields.size(); ++k) {
        const std::size_t gap_end = k < kBscFields.size() ? kBscFields[k].start - 1 : line.size();
        for (std::size_t i = next; i < gap_end; ++i) {
            if (!line.is_blank(i)) {
                fail_at_line(file_name, number, "text at character " + std::to_string(i + 1) + ", outside the fields");
            }
        }
        if (k < kBscFields.size()) next = kBscFields[k].start - 1 + kBscFields[k].width;
    }
}

// "α UMa", "κ1 Scl" (a Bayer designation) or "50 UMa" (a Flamsteed one):
// the designation, a blank and the star's constellation. Returns it as
// written; empty stays empty.
std::string bsc_designation(const CharLine& line, std::size_t field, std::string_view constellation,
                            std::string_view file_name, std::size_t number)
{
    const std::string_view text = bsc_field(line, field);
    if (text.empty()) return {};
    const auto blank = text.find(' ');
    const std::string_view designation = text.substr(0, blank);
    const bool valid_designation =
        field == kBscBayer ? bayer_letter(designation) == std::string(designation) : is_ascii_digits(designation);
    if (blank == std::string_view::npos || !valid_designation || text.substr(blank + 1) != constellation) {
        fail_at_line(file_name, number,
                     "field " + std::to_string(field) + " \"" + std::string(text) + "\" is not a " +
                         (field == kBscBayer ? "Greek letter" : "number") + " and the constellation " +
                         std::string(constellation));
    }
    return std::string(text);
}

// The labels' sources, one StarLabels is built from both tables once.
std::vector<IauStarName> shipped_names()
{
    const QByteArray bytes = read_file_bytes(QStringLiteral(":/data/IAU-CSN.txt"));
    return parse_iau_star_names(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                "data/IAU-CSN.txt");
}

std::vector<BrightStarDesignation> shipped_designations()
{
    const QByteArray bytes = read_file_bytes(QStringLiteral(":/data/os-bsc/os-bright-star-catalog-hip.utf8"));
    return parse_bright_star_designations(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                          "data/os-bsc/os-bright-star-catalog-hip.utf8");
}

}  // namespace

std::vector<IauStarName> parse_iau_star_names(std::string_view text, std::string_view file_name)
{
    std::vector<IauStarName> stars;
    std::vector<std::size_t> starts;
    std::size_t header_line = 0;  // the numbered header's; its next line names the columns
    std::unordered_map<std::int32_t, std::size_t> line_of_hip;
    CharLine line(file_name);
    for_each_line(text, [&](std::string_view raw, std::size_t number) {
        if (trim(raw).empty()) return;
        line.assign(raw, number);
        // The file repeats the header below the table, as a comment.
        if (raw.starts_with(kIauHeaderStart) && header_line == 0) {
            starts = iau_column_starts(line, file_name, number);
            header_line = number;
            return;
        }
        if (header_line != 0 && number == header_line + 1) {
            check_iau_headings(line, starts, file_name, number);
            return;
        }
        if (raw.front() == '#' || raw.front() == '$') return;
        if (header_line == 0) fail_at_line(file_name, number, "a star before the column header");
        const auto star = iau_star_name(iau_cells(line, starts, file_name, number), file_name, number);
        if (!star) return;
        const auto [first, added] = line_of_hip.emplace(star->hip, number);
        if (!added) {
            throw Error(std::string(file_name) + ": lines " + std::to_string(first->second) + " and " +
                        std::to_string(number) + " both hold HIP " + std::to_string(star->hip));
        }
        stars.push_back(*star);
    });
    if (header_line == 0) throw Error(std::string(file_name) + ": no column header (a line starting \"#(1)\")");
    if (stars.empty()) throw Error(std::string(file_name) + ": no star names");
    return stars;
}

std::vector<BrightStarDesignation> parse_bright_star_designations(std::string_view text, std::string_view file_name)
{
    std::vector<BrightStarDesignation> stars;
    stars.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::int32_t previous_hip = 0;
    CharLine line(file_name);
    for_each_line(text, [&](std::string_view raw, std::size_t number) {
        if (trim(raw).empty()) return;
        line.assign(raw, number);
        check_bsc_layout(line, file_name, number);
        const std::string_view hip_text = bsc_field(line, kBscHip);
        const auto hip = to_hip(hip_text);
        if (!hip) fail_at_line(file_name, number, "bad HIP number \"" + std::string(hip_text) + "\"");
        if (*hip <= previous_hip) {
            fail_at_line(file_name, number,
                         "HIP " + std::to_string(*hip) + " does not follow HIP " + std::to_string(previous_hip));
        }
        previous_hip = *hip;
        const std::string_view constellation = bsc_field(line, kBscConstellation);
        if (!is_constellation(constellation)) {
            fail_at_line(file_name, number, "bad constellation \"" + std::string(constellation) + "\"");
        }
        stars.push_back({*hip, bsc_designation(line, kBscBayer, constellation, file_name, number),
                         bsc_designation(line, kBscFlamsteed, constellation, file_name, number),
                         std::string(constellation)});
    });
    if (stars.empty()) throw Error(std::string(file_name) + ": no stars");
    return stars;
}

// Designations come from the bright star catalogue first: it keeps Bayer
// and Flamsteed designations apart and numbers the components ("β1 Sco"),
// while the IAU table's ID column mixes Bayer letters with Flamsteed numbers
// ("80" for Alcor) and variable-star names ("Y" for La Superba). The IAU
// table's Greek letter serves only for named stars that the bright star
// catalogue gives no Bayer letter (fainter stars such as Meleph, ε Cnc).
StarLabels::StarLabels(const std::vector<IauStarName>& names, const std::vector<BrightStarDesignation>& designations)
{
    labels_.reserve(designations.size() + names.size());
    for (const BrightStarDesignation& star : designations) {
        const std::string& designation = star.bayer.empty() ? star.flamsteed : star.bayer;
        if (!designation.empty()) labels_[star.hip] = designation;
    }
    std::unordered_map<std::int32_t, const std::string*> bayer_of;
    for (const BrightStarDesignation& star : designations) {
        if (!star.bayer.empty()) bayer_of.emplace(star.hip, &star.bayer);
    }
    for (const IauStarName& star : names) {
        const auto found = bayer_of.find(star.hip);
        const std::string& bayer = found != bayer_of.end() ? *found->second : star.bayer;
        labels_[star.hip] = bayer.empty() ? star.name : star.name + " (" + bayer + ")";
    }
}

const StarLabels& StarLabels::shipped()
{
    // A function-local static is initialised once, thread-safely (C++11).
    static const StarLabels labels(shipped_names(), shipped_designations());
    return labels;
}

std::string StarLabels::label(std::int32_t hip) const
{
    const auto found = labels_.find(hip);
    return found != labels_.end() ? found->second : "HIP " + std::to_string(hip);
}

}  // namespace orvane
