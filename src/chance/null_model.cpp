#include "null_model.h"

#include "chance_words.h"
#include "common/error.h"
#include "split_mix64.h"

#include <QPoint>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace orvane {

namespace {

double squared_distance(double dx, double dy)
{
    return dx * dx + dy * dy;
}

// The whole pixels of the disc's bounding box, inclusive.
struct PixelBox {
    std::int64_t min_x, max_x, min_y, max_y;
};

PixelBox pixel_box(const PatternDisc& disc)
{
    const double radius = std::sqrt(disc.radius_squared);
    // One pixel of slack on each side: the disc test itself decides, so a
    // rounded square root can never leave a pixel of the disc out.
    return {static_cast<std::int64_t>(std::floor(disc.cx - radius)) - 1,
            static_cast<std::int64_t>(std::ceil(disc.cx + radius)) + 1,
            static_cast<std::int64_t>(std::floor(disc.cy - radius)) - 1,
            static_cast<std::int64_t>(std::ceil(disc.cy + radius)) + 1};
}

QPoint pixel_in_disc(const PatternDisc& disc, const PixelBox& box, SplitMix64& random)
{
    for (;;) {
        const std::int64_t x = random.between(box.min_x, box.max_x);
        const std::int64_t y = random.between(box.min_y, box.max_y);
        if (disc.holds(x, y)) return QPoint(static_cast<int>(x), static_cast<int>(y));
    }
}

bool keeps_distance(const std::vector<QPoint>& earlier, QPoint added, double min_squared_times_4)
{
    return std::all_of(earlier.begin(), earlier.end(), [&](QPoint other) {
        return 4.0 * squared_distance(added.x() - other.x(), added.y() - other.y()) >= min_squared_times_4;
    });
}

// One draw of the whole pattern; false when a marker came too near an
// earlier one.
bool draw_pattern(std::vector<QPoint>& positions, std::size_t count, const PatternDisc& disc, const PixelBox& box,
                  double real_closest_squared, SplitMix64& random)
{
    positions.clear();
    while (positions.size() < count) {
        const QPoint added = pixel_in_disc(disc, box, random);
        if (!keeps_distance(positions, added, real_closest_squared)) return false;
        positions.push_back(added);
    }
    return true;
}

}  // namespace

bool PatternDisc::holds(std::int64_t x, std::int64_t y) const
{
    return squared_distance(static_cast<double>(x) - cx, static_cast<double>(y) - cy) <= radius_squared;
}

PatternDisc enclosing_disc(const MarkerTable& markers)
{
    double sum_x = 0.0;
    double sum_y = 0.0;
    for (const MarkerRecord& marker : markers) {
        sum_x += marker.x;
        sum_y += marker.y;
    }
    const auto count = static_cast<double>(markers.size());
    PatternDisc disc{sum_x / count, sum_y / count, 0.0};
    for (const MarkerRecord& marker : markers) {
        disc.radius_squared = std::max(disc.radius_squared, squared_distance(marker.x - disc.cx, marker.y - disc.cy));
    }
    return disc;
}

double closest_pair_squared(const MarkerTable& markers)
{
    double closest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < markers.size(); ++i) {
        for (std::size_t j = i + 1; j < markers.size(); ++j) {
            const double dx = static_cast<double>(markers[i].x) - markers[j].x;
            const double dy = static_cast<double>(markers[i].y) - markers[j].y;
            closest = std::min(closest, squared_distance(dx, dy));
        }
    }
    return closest;
}

MarkerTable random_pattern(const MarkerTable& real, std::uint64_t seed, std::size_t trial,
                           const std::string& pattern_name)
{
    if (real.size() < 3) {
        throw Error(pattern_name + ": the chance test needs a pattern of at least 3 markers, this one has " +
                    std::to_string(real.size()));
    }
    const PatternDisc disc = enclosing_disc(real);
    const PixelBox box = pixel_box(disc);
    const double real_closest = closest_pair_squared(real);
    SplitMix64 random = SplitMix64::for_trial(seed, trial);
    std::vector<QPoint> positions;
    positions.reserve(real.size());
    for (std::size_t draw = 0; draw < max_draws_per_trial; ++draw) {
        if (draw_pattern(positions, real.size(), disc, box, real_closest, random)) return number_markers(positions);
    }
    throw Error(pattern_name + ": the chance test's trial " + std::to_string(trial) + " drew " +
                with_thousands_separators(max_draws_per_trial) + " random patterns of " + std::to_string(real.size()) +
                " markers and none kept half the pattern's closest distance between its markers");
}

}  // namespace orvane
