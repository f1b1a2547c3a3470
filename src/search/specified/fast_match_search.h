#pragma once

#include "angle_index.h"
#include "hit_counter.h"
#include "plain_match_search.h"

#include <cstddef>
#include <vector>

namespace orvane {

// The search of one master with the result of PlainMatchSearch, bit for
// bit, without testing every target against every marker.
//
// For each normalizer and marker it finds the first target in row order
// that passes the exact test, testing only the targets of one window: the
// angle window, from an index of the master's neighbours grouped by angle,
// or, when that holds more targets than two binary searches cost, the
// distance window if it is narrower (one binary search per end, because a
// normalised-distance row never decreases). Both windows hold every target
// that passes, so the first target that passes is the same. The hits are
// then counted in the plain loop's order (target, then marker).
//
// Without the debug flag a normalizer is given up at the first marker
// without a hit, since its record cannot be complete. A master whose rows
// break the assumptions (distances not finite, negative or out of order;
// angles outside [-180, 180]) is searched with the plain loop, and so is
// every master when a marker angle lies outside [-180, 180].
//
// Not thread-safe; use one object per thread.
class FastMatchSearch {
public:
    FastMatchSearch(const MatchComparison& comparison, bool debug);

    void search_master(std::size_t master, SearchOutput& out);

private:
    struct Hit {
        std::size_t target;
        std::size_t marker;
    };

    bool rows_suit(std::size_t master) const;
    // The first target in row order that is a hit, or row_size() for none.
    std::size_t first_hit(std::size_t master, std::size_t normalizer, std::size_t marker) const;
    std::size_t first_hit_in_distance_window(std::size_t master, std::size_t normalizer, std::size_t marker,
                                             std::size_t candidates_to_beat) const;

    const MatchComparison& comparison_;
    bool debug_;
    PlainMatchSearch plain_;
    HitCounter counter_;
    AngleIndex angle_index_;
    std::vector<Hit> hits_;
    double angle_radius_;
    std::size_t distance_search_cost_;
    bool pattern_suits_;
};

}  // namespace orvane
