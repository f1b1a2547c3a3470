#include "candidate_lookup.h"

#include <numbers>

namespace orvane::verified {

CandidateLookup::CandidateLookup(const std::vector<UnitVector>& vectors, bool indexed) : vectors_(vectors)
{
    if (indexed) index_.emplace(vectors_, kIndexCellSize);
    // A cap of this angle holds about twice the stars a marker keeps
    // (n stars spread over the sphere put n * rho^2 / 4 in a small cap).
    first_look_angle_ =
        std::sqrt(8.0 * kMaxCandidatesPerMarker / static_cast<double>(std::max<std::size_t>(1, vectors_.size())));
}

void CandidateLookup::gather_local(std::size_t anchor, const GroupProjection& plane, double partner_offset_px,
                                   double extent_px, LookupScratch& scratch) const
{
    LocalGrid& local = scratch.local;
    std::vector<std::uint32_t>& nearby = scratch.nearby;
    double farthest = 0;
    for (const std::optional<PlanePoint>& image : scratch.partner_images) {
        if (image) farthest = std::max(farthest, std::norm(*image));
    }
    const double limit = std::sqrt(farthest) / partner_offset_px * extent_px;
    const double angle = std::min(widened(std::atan(limit)), std::numbers::pi / 2);
    nearby.clear();
    index_->collect(vectors_[anchor], 2 * std::sin(angle / 2), nearby);
    local.unsorted.clear();
    const double kept = limit * limit * (1 + kRelativeAllowance);
    for (const std::uint32_t star : nearby) {
        const std::optional<PlanePoint> image = image_on(plane, vectors_[star]);
        if (image && std::norm(*image) <= kept) local.unsorted.push_back({star, *image});
    }
    local.half_width = widened(limit);
    local.columns = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(local.unsorted.size()))), 1, 256);
    local.rows = LocalGrid::kRowsPerColumn * local.columns;
    local.first_look_radius = 2 * local.half_width *
                              std::sqrt(2.0 * kMaxCandidatesPerMarker /
                                        (std::numbers::pi * std::max(1.0, static_cast<double>(local.unsorted.size()))));
    local.columns_per_unit = local.columns / (2 * local.half_width);
    local.rows_per_unit = local.rows / (2 * local.half_width);
    const std::size_t cells = std::size_t(local.columns) * local.rows;
    local.cell_start.assign(cells + 1, 0);
    local.cell_of_star.clear();
    for (const LocalStar& star : local.unsorted) {
        const auto cell = static_cast<std::uint32_t>(local.column_of(star.image.real()) * local.rows +
                                                     local.row_of(star.image.imag()));
        local.cell_of_star.push_back(cell);
        ++local.cell_start[cell + 1];
    }
    for (std::size_t c = 0; c < cells; ++c) local.cell_start[c + 1] += local.cell_start[c];
    local.stars.resize(local.unsorted.size());
    if (scratch.hits.size() < local.stars.size()) {
        scratch.hits.resize(local.stars.size());
        scratch.hit_misses.resize(local.stars.size());
    }
    std::vector<std::uint32_t>& fill = nearby;  // reused as the running offsets
    fill.assign(local.cell_start.begin(), local.cell_start.end() - 1);
    for (std::size_t i = 0; i < local.unsorted.size(); ++i)
        local.stars[fill[local.cell_of_star[i]]++] = local.unsorted[i];
}

}  // namespace orvane::verified
