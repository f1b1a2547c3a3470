#include "map.h"

#include "common/error.h"

namespace orvane {

Map::Map(int epoch, const AtlasParameters& series) : parameters(series), ybp(epoch) {}

void Map::createMap(const Catalogue& catalogue, NeighbourMethod method, const std::function<bool()>& cancelled)
{
    read_stars(catalogue);
    build_tables(method, cancelled);
}

void Map::read_stars(const Catalogue& catalogue)
{
    stars.clear();
    for (const CatalogueEntry& entry : catalogue.entries()) {
        const SkyPosition at_epoch = calculate_new_coordinates(entry.ra, entry.de, entry.pm_ra, entry.pm_de, ybp);
        if (at_epoch.de > parameters.dec_limit && entry.mag <= parameters.mag_limit) {
            stars.push_back(
                {entry.hip, entry.mag, entry.ra, entry.de, entry.pm_ra, entry.pm_de, at_epoch.ra, at_epoch.de});
        }
    }
}

void Map::build_tables(NeighbourMethod method, const std::function<bool()>& cancelled)
{
    const auto wanted = static_cast<std::size_t>(parameters.neighbours < 0 ? 0 : parameters.neighbours);
    NeighbourRows rows = method == NeighbourMethod::Grid ? nearest_neighbours(stars, wanted, cancelled)
                                                         : nearest_neighbours_all_pairs(stars, wanted);
    std::vector<PositionTerms> at_epoch;
    at_epoch.reserve(stars.size());
    for (const Star& star : stars) at_epoch.push_back(position_terms(star.cal_ra, star.cal_de));
    std::vector<double> bearings(rows.index.size());
    for (std::size_t s = 0; s < stars.size(); ++s) {
        if (s % kStarsBetweenStopChecks == 0) stop_if_asked(cancelled);
        for (std::size_t j = 0; j < rows.row_size; ++j) {
            const std::size_t at = s * rows.row_size + j;
            bearings[at] = neighbour_angle(at_epoch[s], at_epoch[rows.index[at]]);
        }
    }
    set_tables(rows.row_size, std::move(rows.index), std::move(rows.distance), std::move(bearings));
}

void Map::set_tables(std::size_t row_size, std::vector<std::uint32_t> neighbour_index, std::vector<double> distances,
                     std::vector<double> angles)
{
    row_size_ = row_size;
    neighbour_index_ = std::move(neighbour_index);
    distances_ = std::move(distances);
    angles_ = std::move(angles);
}

std::string map_key(int ybp)
{
    return "map_" + std::to_string(ybp) + "BP";
}

}  // namespace orvane
