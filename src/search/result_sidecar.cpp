#include "result_sidecar.h"

#include "star_labels.h"

namespace orvane {
namespace {

SidecarStar star_of_marker(const SearchResult& result, const RankedCandidate& candidate, std::size_t marker)
{
    const MarkerRecord& record = result.markers[marker];
    SidecarStar entry{record.id, record.x, record.y, {}, {}, 0, 0, 0, {}};
    const std::optional<std::uint32_t> place = candidate.stars[marker];
    if (!place) return entry;
    const Star& star = result.map->stars[*place];
    entry.hip = star.hip;
    entry.label = StarLabels::shipped().label(star.hip);
    entry.mag = star.mag;
    entry.ra_epoch = star.cal_ra;
    entry.de_epoch = star.cal_de;
    return entry;
}

// The fit's residuals belong to the markers that found a star, in marker order.
void attach_residuals(std::vector<SidecarStar>& stars, const CandidateFit& fit)
{
    std::size_t next = 0;
    for (SidecarStar& star : stars) {
        if (star.hip && next < fit.residual_px.size()) star.residual_px = fit.residual_px[next++];
    }
}

SidecarCandidate candidate_of(const SearchResult& result, std::size_t place, int rank)
{
    const MatchRecord& record = result.records[place];
    const RankedCandidate& candidate = result.candidate(place);
    SidecarCandidate entry{rank, record.matches, record.diff_d, record.diff_a, {}, {}};
    for (std::size_t marker = 0; marker < result.markers.size(); ++marker) {
        entry.stars.push_back(star_of_marker(result, candidate, marker));
    }
    if (candidate.fit) {
        const CandidateFit& fit = *candidate.fit;
        entry.fit = SidecarFit{fit.rms_px, fit.rms_fraction, fit.deg_per_100px, fit.rotation_deg};
        attach_residuals(entry.stars, fit);
    }
    return entry;
}

std::vector<SidecarCandidate> ranking_of(const SearchResult& result, const std::vector<std::size_t>& places)
{
    std::vector<SidecarCandidate> ranking;
    ranking.reserve(places.size());
    for (std::size_t i = 0; i < places.size(); ++i) ranking.push_back(candidate_of(result, places[i], int(i) + 1));
    return ranking;
}

}  // namespace

ResultSidecar sidecar_of(const SearchResult& result, const SearchInputs& inputs, const std::string& created)
{
    const AtlasParameters& series = result.map->parameters;
    return ResultSidecar{
        tool_name_and_version(),
        created,
        SidecarPattern{inputs.pattern, result.markers, inputs.image},
        SidecarMap{inputs.map, result.map->ybp, series.latitude, series.mag_limit, series.neighbours},
        SidecarSettings{result.settings.dist_dev, result.settings.ang_dev, result.settings.debug},
        ranking_of(result, result.by_distance),
        ranking_of(result, result.by_angle),
    };
}

std::string tool_name_and_version()
{
    return std::string("orvane ") + ORVANE_VERSION;
}

}  // namespace orvane
