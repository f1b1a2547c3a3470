#include "chance_count.h"

#include "common/error.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace orvane {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kSquareDegreesPerSteradian = kDegreesPerRadian * kDegreesPerRadian;
// The finest grid of the context's index, in chord units: about the chord
// of the least cap's radius, so that a least cap spans a few cells.
constexpr double kDensityIndexCell = 0.16;
// The group's cap widened by this fraction for the index's question, so
// that the narrowing never drops a star the exact test admits.
constexpr double kIndexSlack = 1e-9;

// The area of a cap of angular radius r (radians) in steradians: 2 pi
// (1 - cos r), written with the half angle so small caps keep their digits.
double cap_area_sr(double radius)
{
    if (radius <= 0) return 0;
    if (radius >= kPi) return 4 * kPi;
    const double half = std::sin(radius / 2);
    return 4 * kPi * half * half;
}

// The intersection of two caps whose boundary circles cross (radii a, b,
// centres d apart, radians, each strictly between 0 and pi): the closed
// form of Tovchigrechko and Vakser (2001), the sphere's area less the
// parts of each cap's boundary lune that lie outside the other.
double crossing_caps_area_sr(double a, double b, double d)
{
    const auto clamped_acos = [](double x) { return std::acos(std::clamp(x, -1.0, 1.0)); };
    const double at_crossing = clamped_acos((std::cos(d) - std::cos(a) * std::cos(b)) / (std::sin(a) * std::sin(b)));
    const double along_a = clamped_acos((std::cos(b) - std::cos(d) * std::cos(a)) / (std::sin(d) * std::sin(a)));
    const double along_b = clamped_acos((std::cos(a) - std::cos(d) * std::cos(b)) / (std::sin(d) * std::sin(b)));
    return 2 * (kPi - at_crossing - along_a * std::cos(a) - along_b * std::cos(b));
}

// The angle in degrees between two unit vectors, from their chord: exact
// near 0, where an arc cosine loses its digits.
double angle_deg(const UnitVector& a, const UnitVector& b)
{
    const double chord = std::sqrt(chord_squared(a, b));
    return 2 * std::asin(std::min(1.0, chord / 2)) * kDegreesPerRadian;
}

// The chord of an angle in degrees (up to 180).
double chord_of(double angle)
{
    return 2 * std::sin(std::min(angle, 180.0) * kRadiansPerDegree / 2);
}

// The group's cap, where its density is counted.
struct GroupCap {
    UnitVector centre{};
    double rms_radius_deg = 0;  // R
    double radius_deg = 0;      // max(3R, 10, the farthest star's angle), at most 180
    // A star is in the cap when its squared chord from the centre is at
    // most this; at least every group star's own, whatever the rounding of
    // the angles.
    double chord_squared = 0;
    double faintest_mag = 0;
};

UnitVector centre_of(std::span<const UnitVector> group)
{
    UnitVector sum{};
    for (const UnitVector& v : group) add_to(sum, v);
    // A group whose directions cancel has no centre: its first star stands in.
    return normalise(sum) > 0 ? sum : group.front();
}

GroupCap group_cap(std::span<const UnitVector> group, std::span<const double> magnitudes)
{
    GroupCap cap;
    cap.centre = centre_of(group);
    double sum_squared_angles = 0;
    double farthest_deg = 0;
    for (const UnitVector& v : group) {
        const double angle = angle_deg(v, cap.centre);
        sum_squared_angles += angle * angle;
        farthest_deg = std::max(farthest_deg, angle);
        cap.chord_squared = std::max(cap.chord_squared, chord_squared(v, cap.centre));
    }
    cap.rms_radius_deg = std::sqrt(sum_squared_angles / static_cast<double>(group.size()));
    cap.radius_deg =
        std::min(180.0, std::max({kDensityCapPerGroupRadius * cap.rms_radius_deg, kLeastDensityCapDeg, farthest_deg}));
    const double chord = chord_of(cap.radius_deg);
    cap.chord_squared = std::max(cap.chord_squared, chord * chord);
    cap.faintest_mag = *std::max_element(magnitudes.begin(), magnitudes.end());
    return cap;
}

// The part of the sky where the map holds stars, as a cap: about the north
// pole down to dec_limit on a northern map, about the south pole up to it
// on a southern one.
double held_area_sq_deg(const AtlasParameters& parameters, const GroupCap& cap)
{
    const double pole_z = parameters.southern() ? -1.0 : 1.0;
    const double held_radius = parameters.southern() ? 90.0 + parameters.dec_limit : 90.0 - parameters.dec_limit;
    const double separation = angle_deg(cap.centre, {0, 0, pole_z});
    return cap_overlap_sq_deg(cap.radius_deg, held_radius, separation);
}

void check_group(std::span<const std::uint32_t> stars, std::size_t map_stars)
{
    if (stars.size() < 3) throw Error("a chance count needs a group of 3 stars or more");
    for (const std::uint32_t s : stars) {
        if (s >= map_stars)
            throw Error("a chance count's group names star " + std::to_string(s) + " of a map of " +
                        std::to_string(map_stars));
    }
}

struct GroupStars {
    std::vector<UnitVector> vectors;
    std::vector<double> magnitudes;
};

template <typename VectorOf>
GroupStars group_stars(const Map& map, std::span<const std::uint32_t> stars, VectorOf vector_of)
{
    check_group(stars, map.stars.size());
    GroupStars group;
    for (const std::uint32_t s : stars) {
        group.vectors.push_back(vector_of(s));
        group.magnitudes.push_back(map.stars[s].mag);
    }
    return group;
}

UnitVector vector_at_epoch(const Star& star)
{
    return unit_vector({star.cal_ra, star.cal_de});
}

// E and its terms, once the two counts are known: `in_cap` stars as bright
// in the group's cap, `as_bright` on the whole map.
ChanceCount chance_of(const Map& map, const GroupCap& cap, std::size_t group_size, std::size_t in_cap,
                      std::size_t as_bright, double largest_residual_deg)
{
    ChanceCount count;
    count.faintest_mag = cap.faintest_mag;
    count.group_radius_deg = cap.rms_radius_deg;
    count.largest_residual_deg = std::max(largest_residual_deg, kLeastChanceResidualDeg);
    count.density_per_sq_deg =
        static_cast<double>(std::max<std::size_t>(in_cap, 1)) / held_area_sq_deg(map.parameters, cap);
    count.stars_as_bright = as_bright;
    count.map_stars = map.stars.size();
    const double log_as_bright = std::log10(static_cast<double>(as_bright));
    const double log_partners = std::log10(static_cast<double>(map.parameters.neighbours)) + log_as_bright -
                                std::log10(double(count.map_stars));
    const double log_one_marker =
        std::log10(count.density_per_sq_deg * kPi) + 2 * std::log10(count.largest_residual_deg);
    count.log10_expected = log_as_bright + log_partners + static_cast<double>(group_size - 2) * log_one_marker;
    return count;
}

}  // namespace

double cap_overlap_sq_deg(double radius_a_deg, double radius_b_deg, double separation_deg)
{
    const double a = std::min(radius_a_deg, 180.0) * kRadiansPerDegree;
    const double b = std::min(radius_b_deg, 180.0) * kRadiansPerDegree;
    const double d = std::clamp(separation_deg, 0.0, 180.0) * kRadiansPerDegree;
    double area = 0;
    if (a <= 0 || b <= 0 || d >= a + b) {
        area = 0;  // empty or apart
    } else if (d <= std::abs(a - b)) {
        area = cap_area_sr(std::min(a, b));  // one within the other (a whole sphere holds the other)
    } else if (d >= 2 * kPi - a - b) {
        area = cap_area_sr(a) + cap_area_sr(b) - 4 * kPi;  // the two caps' complements are apart
    } else {
        area = crossing_caps_area_sr(a, b, d);
    }
    return std::max(area, 0.0) * kSquareDegreesPerSteradian;
}

ChanceCount chance_count(const Map& map, std::span<const std::uint32_t> stars, double largest_residual_deg)
{
    const GroupStars group = group_stars(map, stars, [&](std::uint32_t s) { return vector_at_epoch(map.stars[s]); });
    const GroupCap cap = group_cap(group.vectors, group.magnitudes);
    std::size_t in_cap = 0;
    std::size_t as_bright = 0;
    for (const Star& star : map.stars) {
        if (!(star.mag <= cap.faintest_mag)) continue;
        ++as_bright;
        if (chord_squared(vector_at_epoch(star), cap.centre) <= cap.chord_squared) ++in_cap;
    }
    return chance_of(map, cap, stars.size(), in_cap, as_bright, largest_residual_deg);
}

namespace {

std::vector<UnitVector> vectors_at_epoch(const Map& map)
{
    std::vector<UnitVector> vectors;
    vectors.reserve(map.stars.size());
    for (const Star& star : map.stars) vectors.push_back(vector_at_epoch(star));
    return vectors;
}

std::vector<double> sorted_magnitudes(const Map& map)
{
    std::vector<double> magnitudes;
    magnitudes.reserve(map.stars.size());
    for (const Star& star : map.stars) magnitudes.push_back(star.mag);
    std::sort(magnitudes.begin(), magnitudes.end());
    return magnitudes;
}

}  // namespace

ChanceContext::ChanceContext(const Map& map)
    : map_(map),
      vectors_(vectors_at_epoch(map)),
      sorted_magnitudes_(sorted_magnitudes(map)),
      index_(vectors_, kDensityIndexCell)
{
}

ChanceCount ChanceContext::count(std::span<const std::uint32_t> stars, double largest_residual_deg) const
{
    const GroupStars group = group_stars(map_, stars, [&](std::uint32_t s) { return vectors_[s]; });
    const GroupCap cap = group_cap(group.vectors, group.magnitudes);
    std::vector<std::uint32_t> nearby;
    index_.collect(cap.centre, std::sqrt(cap.chord_squared) * (1 + kIndexSlack), nearby);
    const auto in_cap = std::count_if(nearby.begin(), nearby.end(), [&](std::uint32_t s) {
        return map_.stars[s].mag <= cap.faintest_mag && chord_squared(vectors_[s], cap.centre) <= cap.chord_squared;
    });
    const auto as_bright = std::upper_bound(sorted_magnitudes_.begin(), sorted_magnitudes_.end(), cap.faintest_mag) -
                           sorted_magnitudes_.begin();
    return chance_of(map_, cap, stars.size(), static_cast<std::size_t>(in_cap), static_cast<std::size_t>(as_bright),
                     largest_residual_deg);
}

}  // namespace orvane
