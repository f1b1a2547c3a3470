#include "common/error.h"
#include "search/geometry/candidate_fit.h"
#include "search/verified/verified_matcher.h"
#include "starmap/map.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>

// Marker tables drawn near the stars of a small fixed field: the fast
// verified matcher, its plain twin and its brute-force twin give the same
// candidates wherever no pair was cut, or all refuse the table alike.
namespace {

using orvane::Map;
using orvane::VerifiedMatches;
using orvane::VerifiedMethod;

constexpr double kCentreRa = 150;
constexpr double kCentreDe = 30;
constexpr double kPixelsPerRadian = 6000;

// 40 stars over 20 by 20 degrees, a few of them pairs almost on one point.
const Map& field()
{
    static const Map map = [] {
        Map built(0, orvane::AtlasParameters::of({.latitude = 45, .mag_limit = 6.5, .neighbours = 6}));
        std::mt19937 random(20270102);
        std::uniform_real_distribution<double> offset(-10, 10);
        std::int32_t hip = 1;
        for (int s = 0; s < 40; ++s) {
            const double ra = kCentreRa + offset(random);
            const double de = kCentreDe + offset(random);
            built.stars.push_back({hip++, 4, ra, de, 0, 0, ra, de});
            if (s % 20 == 0) built.stars.push_back({hip++, 4, ra + 1e-4, de, 0, 0, ra + 1e-4, de});
        }
        built.build_tables();
        return built;
    }();
    return map;
}

std::optional<VerifiedMatches> matches(const orvane::MarkerTable& markers, double radius, VerifiedMethod method)
{
    try {
        return orvane::find_verified_matches(field(), markers,
                                             {.radius_percent = radius, .threads = 2, .method = method});
    } catch (const orvane::Error&) {
        return std::nullopt;
    }
}

bool same(const VerifiedMatches& a, const VerifiedMatches& b)
{
    if (a.accepted != b.accepted || a.best.size() != b.best.size()) return false;
    for (std::size_t i = 0; i < a.best.size(); ++i) {
        if (a.best[i].stars != b.best[i].stars || a.best[i].fit.rms_fraction != b.best[i].fit.rms_fraction) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Bytes: the marker count (3 to 5: the brute-force twin tries every
// assignment, which for more markers takes seconds an input), the radius
// (1 to 10 %), then per marker a star of the field and a jitter in pixels
// on each axis.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const std::size_t count = 3 + data[0] % 3;
    const double radius = 1 + data[1] % 10;
    if (size < 2 + 3 * count) return 0;
    const Map& map = field();
    // The stars as a photograph towards the field's centre shows them.
    const orvane::GroupProjection photograph =
        orvane::GroupProjection::tangent_at(orvane::unit_vector({kCentreRa, kCentreDe}));
    std::vector<QPoint> points;
    for (std::size_t m = 0; m < count; ++m) {
        const std::uint8_t* at = data + 2 + 3 * m;
        const orvane::Star& star = map.stars[at[0] % map.stars.size()];
        const std::optional<orvane::CanvasPoint> image = photograph.project({star.cal_ra, star.cal_de});
        if (!image) return 0;
        points.push_back({static_cast<int>(std::lround(2000 + image->x * kPixelsPerRadian)) + std::int8_t(at[1]) / 16,
                          static_cast<int>(std::lround(2000 + image->y * kPixelsPerRadian)) + std::int8_t(at[2]) / 16});
    }
    const orvane::MarkerTable markers = orvane::number_markers(points);
    const std::optional<VerifiedMatches> fast = matches(markers, radius, VerifiedMethod::Fast);
    for (const VerifiedMethod method : {VerifiedMethod::Plain, VerifiedMethod::BruteForce}) {
        const std::optional<VerifiedMatches> twin = matches(markers, radius, method);
        if (fast.has_value() != twin.has_value()) __builtin_trap();
        if (fast && fast->cut_pairs == 0 && twin->cut_pairs == 0 && !same(*fast, *twin)) __builtin_trap();
    }
    return 0;
}
