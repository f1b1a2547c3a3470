#pragma once

#include "verified_matcher.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace orvane::verified {

// Order of the ranking: rms_fraction, then the HIP numbers in marker order.
struct RankKey {
    double rms_fraction;
    std::vector<std::int32_t> hips;

    bool operator<(const RankKey& other) const
    {
        if (rms_fraction != other.rms_fraction) return rms_fraction < other.rms_fraction;
        return hips < other.hips;
    }
};

struct RankedEntry {
    RankKey key;
    VerifiedCandidate candidate;
};

// The best kVerifiedCandidatesKept entries, in rank order, and the count of all offered.
// When markers coincide, one group can be offered by several pairs (its
// stars swapped between those markers); with `once_per_group` every group
// offered is remembered, and listed and counted once.
struct BestList {
    std::size_t accepted = 0;
    std::size_t cut_pairs = 0;
    std::vector<RankedEntry> entries;
    bool once_per_group = false;
    std::set<std::vector<std::int32_t>> groups;  // with once_per_group: the HIPs of every group offered

    void offer(RankedEntry entry)
    {
        if (once_per_group && !groups.insert(entry.key.hips).second) return;
        ++accepted;
        keep(std::move(entry));
    }

    void merge(BestList other)
    {
        cut_pairs += other.cut_pairs;
        if (once_per_group) {
            for (RankedEntry& entry : other.entries) {
                if (!groups.contains(entry.key.hips)) keep(std::move(entry));
            }
            groups.merge(other.groups);
            accepted = groups.size();
            return;
        }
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
