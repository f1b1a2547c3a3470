#include "map.h"

#include "common/error.h"
#include "radial_velocities.h"
#include "rigorous_positions.h"

namespace orvane {

Map::Map(int epoch, const AtlasParameters& series) : parameters(series), ybp(epoch) {}

PositionReport Map::createMap(const Catalogue& catalogue, NeighbourMethod method,
                              const std::function<bool()>& cancelled)
{
    PositionReport report = read_stars(catalogue);
    build_tables(method, cancelled);
    return report;
}

PositionReport Map::read_stars(const Catalogue& catalogue)
{
    stars.clear();
    return parameters.model == PositionModel::Rigorous ? read_stars_rigorous(catalogue) : read_stars_classic(catalogue);
}

PositionReport Map::read_stars_classic(const Catalogue& catalogue)
{
    for (const CatalogueEntry& entry : catalogue.entries()) {
        SkyPosition at_epoch = calculate_new_coordinates(entry.ra, entry.de, entry.pm_ra, entry.pm_de, ybp);
        if (parameters.southern()) at_epoch = fold_over_south_pole(at_epoch);
        if (parameters.rises(at_epoch.de) && entry.mag <= parameters.mag_limit) {
            stars.push_back(
                {entry.hip, entry.mag, entry.ra, entry.de, entry.pm_ra, entry.pm_de, at_epoch.ra, at_epoch.de});
        }
    }
    return {};
}

// The magnitude test comes first: it does not depend on the position, and
// it spares the space motion of the stars too faint for the map.
PositionReport Map::read_stars_rigorous(const Catalogue& catalogue)
{
    const RadialVelocities& velocities = RadialVelocities::shipped();
    const RigorousPositions positions(ybp);
    PositionReport report;
    for (const CatalogueEntry& entry : catalogue.entries()) {
        if (!(entry.mag <= parameters.mag_limit)) continue;
        ++report.considered;
        const std::optional<double> velocity = velocities.of(entry.hip);
        if (!velocity) ++report.without_velocity;
        const RigorousPositions::Outcome at_epoch = positions.at_epoch(entry, velocity.value_or(0.0));
        if (at_epoch.parallax_overridden) ++report.unusable_parallax;
        if (!at_epoch.finite) {
            report.skipped.push_back(entry.hip);
            continue;
        }
        if (parameters.rises(at_epoch.position.de)) {
            stars.push_back({entry.hip, entry.mag, entry.ra, entry.de, entry.pm_ra, entry.pm_de, at_epoch.position.ra,
                             at_epoch.position.de});
        }
    }
    return report;
}

namespace {

// The stars with their positions at the epoch in place of the catalogue
// positions: what the rigorous model measures its distances between.
std::vector<Star> at_epoch_positions(const std::vector<Star>& stars)
{
    std::vector<Star> moved = stars;
    for (Star& star : moved) {
        star.ra = star.cal_ra;
        star.de = star.cal_de;
    }
    return moved;
}

}  // namespace

void Map::build_tables(NeighbourMethod method, const std::function<bool()>& cancelled)
{
    const auto wanted = static_cast<std::size_t>(parameters.neighbours < 0 ? 0 : parameters.neighbours);
    const std::vector<Star> moved =
        parameters.model == PositionModel::Rigorous ? at_epoch_positions(stars) : std::vector<Star>();
    const std::vector<Star>& measured = parameters.model == PositionModel::Rigorous ? moved : stars;
    NeighbourRows rows = method == NeighbourMethod::Grid ? nearest_neighbours(measured, wanted, cancelled)
                                                         : nearest_neighbours_all_pairs(measured, wanted);
    std::vector<PositionTerms> at_epoch;
    at_epoch.reserve(stars.size());
    for (const Star& star : stars) at_epoch.push_back(position_terms(star.cal_ra, star.cal_de));
    // Reserved and appended to, as the neighbour rows are: the table's pages
    // are first touched between the looks at a stop.
    std::vector<double> bearings;
    bearings.reserve(rows.index.size());
    for (std::size_t s = 0; s < stars.size(); ++s) {
        if (s % kStarsBetweenStopChecks == 0) stop_if_asked(cancelled);
        for (std::size_t j = 0; j < rows.row_size; ++j) {
            bearings.push_back(neighbour_angle(at_epoch[s], at_epoch[rows.index[s * rows.row_size + j]]));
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
