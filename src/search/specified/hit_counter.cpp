/*
 * Gathers the hits of one master and normalizer pair into a single record and appends it to the
 * output once enough markers were hit. The calls go in a cycle for each pair: begin() clears the
 * state, count() adds one hit, finish() tests the total and stores the record. The buffers are
 * reused from pair to pair.
 */
#include "hit_counter.h"

#include "match_text.h"

#include <algorithm>

namespace orvane {

HitCounter::HitCounter(const MatchComparison& comparison, bool debug)
    : comparison_(comparison), debug_(debug), counted_(comparison.pattern().compared() + 1, 0)
{
    entries_.reserve(comparison.pattern().compared());
}

void HitCounter::begin(std::size_t master, std::size_t normalizer)
{
    record_ = MatchRecord{static_cast<std::uint32_t>(master),
                          comparison_.map().neighbours_of(master)[normalizer],
                          static_cast<std::uint32_t>(normalizer),
                          0,
                          0.0,
                          0.0};
    entries_.clear();
    std::fill(counted_.begin(), counted_.end(), 0);
}

void HitCounter::count(std::size_t marker, std::size_t target, const Differences& differences, std::string& debug_text)
{
    const std::uint32_t star = comparison_.map().neighbours_of(record_.master)[target];
    if (debug_) {
        debug_text += debug_line(comparison_.map(), comparison_.pattern(), record_.master, record_.normalizer, star,
                                 marker, differences);
    }
    record_.matches += 1;
    record_.diff_d += std::abs(differences.distance);
    record_.diff_a += std::abs(differences.angle);
    entries_.push_back({static_cast<std::uint32_t>(marker), star});
    counted_[marker] = 1;
}

void HitCounter::finish(SearchOutput& out)
{
    // `matches` counts hits, not markers, so this test relies on callers passing each marker at
    // most once. With no compared markers, 0 >= 0 keeps the empty record.
    if (record_.matches >= comparison_.pattern().compared()) out.records.push_back(record_);
}

}  // namespace orvane
