#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace orvane {

// Radial velocities by HIP number, in km/s (positive: receding), from the
// open bright star catalogue shipped in data/os-bsc/ (its field 9, columns
// 99 to 105; a blank field means the star has none).
class RadialVelocities {
public:
    // The resource name the shipped table is known by in messages and map files.
    static constexpr std::string_view kShippedSource = "data/os-bsc/os-bright-star-catalog-hip.utf8";

    // Parses the table's text. A line too short for the fields, a HIP
    // number or velocity that is not a number, or a HIP number twice,
    // throws Error naming `file_name` and the line.
    static RadialVelocities parse(std::string_view text, std::string_view file_name);
    // The table compiled into the program, parsed on first use; thread-safe.
    // Throws Error as parse() does (once for each call while it is broken).
    static const RadialVelocities& shipped();

    std::optional<double> of(std::int32_t hip) const;
    std::size_t size() const { return by_hip_.size(); }

private:
    std::unordered_map<std::int32_t, double> by_hip_;
};

}  // namespace orvane
