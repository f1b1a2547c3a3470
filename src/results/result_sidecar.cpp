#include "result_sidecar.h"

#include "starmap/star_labels.h"

namespace orvane {
namespace {

using MarkerStars = std::vector<std::optional<std::uint32_t>>;  // per marker: its star's place in the map

SidecarStar star_of_marker(const Map& map, const MarkerRecord& record, std::optional<std::uint32_t> place)
{
    SidecarStar entry{record.id, record.x, record.y, {}, {}, 0, 0, 0, {}};
    if (!place) return entry;
    const Star& star = map.stars[*place];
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

// A candidate's stars and fit; its scores are the caller's.
SidecarCandidate candidate_of(const Map& map, const MarkerTable& markers, int rank, const MarkerStars& stars,
                              const std::optional<CandidateFit>& fit)
{
    SidecarCandidate entry{rank, {}, {}, {}, {}, {}};
    for (std::size_t marker = 0; marker < markers.size(); ++marker) {
        entry.stars.push_back(star_of_marker(map, markers[marker], stars[marker]));
    }
    if (fit) {
        entry.fit = SidecarFit{fit->rms_px, fit->rms_fraction, fit->deg_per_100px, fit->rotation_deg};
        attach_residuals(entry.stars, *fit);
    }
    return entry;
}

std::vector<SidecarCandidate> ranking_of(const SearchResult& result, const std::vector<std::size_t>& places)
{
    std::vector<SidecarCandidate> ranking;
    ranking.reserve(places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        const MatchRecord& record = result.records[places[i]];
        const RankedCandidate& candidate = result.candidate(places[i]);
        SidecarCandidate entry = candidate_of(*result.map, result.markers, int(i) + 1, candidate.stars, candidate.fit);
        entry.matches = record.matches;
        entry.diff_d = record.diff_d;
        entry.diff_a = record.diff_a;
        ranking.push_back(std::move(entry));
    }
    return ranking;
}

std::optional<std::vector<SidecarCandidate>> verified_ranking_of(const SearchResult& result)
{
    if (!result.verified) return std::nullopt;
    std::vector<SidecarCandidate> ranking;
    ranking.reserve(result.verified->best.size());
    for (const VerifiedCandidate& candidate : result.verified->best) {
        ranking.push_back(verified_sidecar_candidate(*result.map, result.markers, candidate, int(ranking.size()) + 1));
    }
    return ranking;
}

}  // namespace

SidecarCandidate verified_sidecar_candidate(const Map& map, const MarkerTable& markers,
                                            const VerifiedCandidate& candidate, int rank)
{
    const MarkerStars stars(candidate.stars.begin(), candidate.stars.end());
    SidecarCandidate entry = candidate_of(map, markers, rank, stars, candidate.fit);
    entry.mirrored = candidate.mirrored;
    entry.chance = candidate.chance;
    return entry;
}

ResultSidecar sidecar_of(const SearchResult& result, const SearchInputs& inputs, const std::string& created)
{
    const AtlasParameters& series = result.map->parameters;
    const SearchSettings& settings = result.settings;
    return ResultSidecar{
        tool_name_and_version(),
        created,
        SidecarPattern{inputs.pattern, result.markers, inputs.image},
        SidecarMap{inputs.map, result.map->ybp, series.latitude, series.mag_limit, series.neighbours, series.model},
        SidecarSettings{settings.dist_dev, settings.ang_dev, settings.debug,
                        result.verified ? settings.radius_percent : std::nullopt,
                        result.verified ? std::optional<VerifiedLimits>(VerifiedLimits{}) : std::nullopt,
                        result.verified && settings.mirror},
        ranking_of(result, result.by_distance),
        ranking_of(result, result.by_angle),
        verified_ranking_of(result),
        result.verified ? result.verified->cut_pairs : 0,
    };
}

const char* ranking_name(SidecarRanking ranking)
{
    switch (ranking) {
        case SidecarRanking::Verified:
            return "verified";
        case SidecarRanking::Distance:
            return "distance";
        case SidecarRanking::Angle:
            break;
    }
    return "angle";
}

const std::vector<SidecarCandidate>& ranked_candidates(const ResultSidecar& sidecar, SidecarRanking ranking)
{
    static const std::vector<SidecarCandidate> none;
    switch (ranking) {
        case SidecarRanking::Verified:
            return sidecar.by_verified ? *sidecar.by_verified : none;
        case SidecarRanking::Distance:
            return sidecar.by_distance;
        case SidecarRanking::Angle:
            break;
    }
    return sidecar.by_angle;
}

SidecarRanking first_ranking(const ResultSidecar& sidecar)
{
    return sidecar.by_verified && !sidecar.by_verified->empty() ? SidecarRanking::Verified : SidecarRanking::Distance;
}

std::string tool_name_and_version()
{
    return std::string("orvane ") + ORVANE_VERSION;
}

}  // namespace orvane
