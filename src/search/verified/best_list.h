#pragma once

#include "verified_matcher.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane::verified {

// Order of the ranking: the chance count's log10 E, then rms_fraction,
// then the HIP numbers in marker order.
struct RankKey {
    double log10_expected;
    double rms_fraction;
    std::vector<std::int32_t> hips;

    bool operator<(const RankKey& other) const
    {
        if (log10_expected != other.log10_expected) return log10_expected < other.log10_expected;
        if (rms_fraction != other.rms_fraction) return rms_fraction < other.rms_fraction;
        return hips < other.hips;
    }
};

// The key of a candidate whose stars are indices into the map's star list.
inline RankKey rank_key(const Map& map, const VerifiedCandidate& candidate)
{
    RankKey key{candidate.chance.log10_expected, candidate.fit.rms_fraction, {}};
    for (const std::uint32_t star : candidate.stars) key.hips.push_back(map.stars[star].hip);
    return key;
}

struct RankedEntry {
    RankKey key;
    VerifiedCandidate candidate;
};

// The best kVerifiedCandidatesKept entries, in rank order, and the count of all offered.
struct BestList {
    std::size_t accepted = 0;
    std::size_t cut_pairs = 0;
    std::vector<RankedEntry> entries;

    void offer(RankedEntry entry)
    {
        ++accepted;
        keep(std::move(entry));
    }

    void merge(BestList other)
    {
        cut_pairs += other.cut_pairs;
        for (RankedEntry& entry : other.entries) keep(std::move(entry));
        accepted += other.accepted;
    }

private:
    void keep(RankedEntry entry)
    {
        if (entries.size() == kVerifiedCandidatesKept && !(entry.key < entries.back().key)) return;
        const auto place = std::upper_bound(entries.begin(), entries.end(), entry,
                                            [](const RankedEntry& a, const RankedEntry& b) { return a.key < b.key; });
        entries.insert(place, std::move(entry));
        if (entries.size() > kVerifiedCandidatesKept) entries.pop_back();
    }
};

}  // namespace orvane::verified
