#include "command_line.h"
#include "commands.h"
#include "starmap/map.h"
#include "starmap/radial_velocities.h"
#include "starmap/rigorous_positions.h"

#include <QDir>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvane::cli {
namespace {

struct Spread {
    double median = 0;
    double largest = 0;
    std::int32_t largest_hip = 0;
};

// Degrees between two positions in degrees.
double separation(const SkyPosition& a, const SkyPosition& b)
{
    return angular_distance(position_terms(a.ra, a.de), position_terms(b.ra, b.de));
}

Spread spread_of(std::vector<std::pair<double, std::int32_t>> differences)
{
    Spread spread;
    if (differences.empty()) return spread;
    std::sort(differences.begin(), differences.end());
    const std::size_t n = differences.size();
    spread.median =
        n % 2 == 1 ? differences[n / 2].first : (differences[n / 2 - 1].first + differences[n / 2].first) / 2;
    spread.largest = differences.back().first;
    spread.largest_hip = differences.back().second;
    return spread;
}

std::unordered_map<std::int32_t, std::size_t> index_by_hip(const Map& map)
{
    std::unordered_map<std::int32_t, std::size_t> index;
    for (std::size_t s = 0; s < map.stars.size(); ++s) index.emplace(map.stars[s].hip, s);
    return index;
}

std::set<std::int32_t> neighbour_hips(const Map& map, std::size_t s)
{
    std::set<std::int32_t> hips;
    for (const std::uint32_t t : map.neighbours_of(s)) hips.insert(map.stars[t].hip);
    return hips;
}

// The pairs (star, neighbour) of `map` whose star is in both maps but whose
// neighbour is not among that star's neighbours in `other`.
std::size_t pairs_missing_from(const Map& map, const Map& other)
{
    const auto in_other = index_by_hip(other);
    std::size_t missing = 0;
    for (std::size_t s = 0; s < map.stars.size(); ++s) {
        const auto found = in_other.find(map.stars[s].hip);
        if (found == in_other.end()) continue;
        const auto theirs = neighbour_hips(other, found->second);
        for (const std::uint32_t t : map.neighbours_of(s)) missing += theirs.count(map.stars[t].hip) == 0 ? 1 : 0;
    }
    return missing;
}

std::string degrees_text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

void print_spread(const char* title, const Spread& spread)
{
    std::cout << title << ": median " << degrees_text(spread.median) << " deg, largest " << degrees_text(spread.largest)
              << " deg (HIP " << spread.largest_hip << ")\n";
}

}  // namespace

// Builds the map of one epoch in both models and prints how far apart they
// are: the stars' positions (as each map stores them, and by motion alone,
// both in the catalogue's frame), the stars that rise in one model only and
// the star-neighbour pairs that differ.
int run_compare_models(const std::vector<std::string>& words)
{
    const Arguments args(words, {"latitude", "ybp", "magnitude", "neighbours", "catalogue"}, {});
    if (!args.positional().empty()) throw UsageError("unexpected argument '" + args.positional().front() + "'");
    const int ybp = args.integer("ybp", 0, 1'000'000);
    for (const PositionModel model : {PositionModel::Classic, PositionModel::Rigorous}) {
        check_in_model_range(ybp, model, "the epoch");
    }
    SeriesSettings settings{.latitude = args.integer("latitude", -90, 90),
                            .mag_limit = args.decimal("magnitude"),
                            .neighbours = args.value("neighbours") ? args.integer("neighbours", 0, 1'000'000) : 100};
    const AtlasParameters classic_series = AtlasParameters::of(settings);
    settings.model = PositionModel::Rigorous;
    const AtlasParameters rigorous_series = AtlasParameters::of(settings);
    const Catalogue catalogue = Catalogue::read(args.value("catalogue").value_or("hip_main.dat"));

    Map classic(ybp, classic_series);
    classic.createMap(catalogue);
    Map rigorous(ybp, rigorous_series);
    const PositionReport report = rigorous.createMap(catalogue);

    std::unordered_map<std::int32_t, const CatalogueEntry*> entries;
    for (const CatalogueEntry& entry : catalogue.entries()) entries.emplace(entry.hip, &entry);
    const RigorousPositions positions(ybp);
    const auto in_rigorous = index_by_hip(rigorous);
    std::vector<std::pair<double, std::int32_t>> as_stored, by_motion;
    for (const Star& star : classic.stars) {
        const auto found = in_rigorous.find(star.hip);
        if (found == in_rigorous.end()) continue;
        const Star& other = rigorous.stars[found->second];
        const SkyPosition linear{star.cal_ra, star.cal_de};
        as_stored.emplace_back(separation(linear, {other.cal_ra, other.cal_de}), star.hip);
        const auto moved = positions.moved(*entries.at(star.hip), RadialVelocities::shipped().of(star.hip).value_or(0));
        by_motion.emplace_back(separation(linear, moved.position), star.hip);
    }
    const std::size_t both = as_stored.size();

    std::cout << "latitude " << settings.latitude << ", " << ybp << " ybp, magnitude "
              << args.value("magnitude").value() << ", " << settings.neighbours << " neighbours\n";
    std::cout << "stars: classic " << classic.stars.size() << ", rigorous " << rigorous.stars.size() << ", in both "
              << both << "\n";
    print_spread("position difference as stored (precession included)", spread_of(as_stored));
    print_spread("position difference by motion alone (catalogue frame)", spread_of(by_motion));
    std::cout << "rise in one model only: classic " << classic.stars.size() - both << ", rigorous "
              << rigorous.stars.size() - both << "\n";
    const std::size_t classic_pairs = classic.stars.size() * classic.row_size();
    std::cout << "star-neighbour pairs that differ: " << pairs_missing_from(classic, rigorous)
              << " of the classic map's " << classic_pairs << " are not in the rigorous map; "
              << pairs_missing_from(rigorous, classic) << " of the rigorous map's "
              << rigorous.stars.size() * rigorous.row_size() << " are not in the classic map\n";
    std::cout << "rigorous inputs: " << report.without_velocity << " of " << report.considered
              << " stars without a radial velocity, " << report.unusable_parallax << " with an unusable parallax, "
              << report.skipped.size() << " without a finite position\n";
    return 0;
}

}  // namespace orvane::cli
