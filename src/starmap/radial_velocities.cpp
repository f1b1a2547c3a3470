#include "radial_velocities.h"

#include "common/file_bytes.h"
#include "common/number_fields.h"
#include "common/text_lines.h"

#include <string>

namespace orvane {
namespace {

// 1-based first column and width of the two fields read (ReadMe.utf8):
// both lie in the ASCII part of the line, before any designation.
struct Column {
    std::size_t first;
    std::size_t width;
};
constexpr Column kHip{1, 6};
constexpr Column kRadialVelocity{99, 7};
constexpr std::size_t kShortestLine = kRadialVelocity.first - 1 + kRadialVelocity.width;

std::string_view field(std::string_view line, const Column& column)
{
    return trim(line.substr(column.first - 1, column.width));
}

}  // namespace

RadialVelocities RadialVelocities::parse(std::string_view text, std::string_view file_name)
{
    RadialVelocities table;
    std::unordered_map<std::int32_t, std::size_t> line_of_hip;
    for_each_line(text, [&](std::string_view line, std::size_t number) {
        if (trim(line).empty()) return;
        if (line.size() < kShortestLine) {
            fail_at_line(file_name, number,
                         "too short for a radial velocity (" + std::to_string(line.size()) + " characters, at least " +
                             std::to_string(kShortestLine) + " expected)");
        }
        const auto hip = to_integer(field(line, kHip));
        if (!hip || *hip <= 0) fail_at_line(file_name, number, "the HIP number is not a positive whole number");
        const auto [first, added] = line_of_hip.emplace(*hip, number);
        if (!added) {
            fail_at_line(
                file_name, number,
                "HIP " + std::to_string(*hip) + " again (first on line " + std::to_string(first->second) + ")");
        }
        const std::string_view velocity_text = field(line, kRadialVelocity);
        if (velocity_text.empty()) return;
        const auto velocity = to_double(velocity_text);
        if (!velocity) {
            fail_at_line(file_name, number,
                         "the radial velocity \"" + std::string(velocity_text) + "\" is not a number");
        }
        table.by_hip_.emplace(*hip, *velocity);
    });
    return table;
}

const RadialVelocities& RadialVelocities::shipped()
{
    static const RadialVelocities table = [] {
        const QByteArray bytes = read_file_bytes(QStringLiteral(":/") + QString::fromUtf8(kShippedSource));
        return parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), kShippedSource);
    }();
    return table;
}

std::optional<double> RadialVelocities::of(std::int32_t hip) const
{
    const auto found = by_hip_.find(hip);
    if (found == by_hip_.end()) return std::nullopt;
    return found->second;
}

}  // namespace orvane
