/*
 * Formats match records and single hits as text, naming stars by their `hip` number. A record does
 * not carry its marker entries, so one overload of match_record_text() first recovers them by
 * counting the pair again with PlainMatchSearch, then passes them to the overload that builds the
 * text.
 */
#include "match_text.h"

#include "common/number_text.h"
#include "plain_match_search.h"
#include "record_text.h"

namespace orvane {
namespace {

std::string star_key(const Map& map, std::size_t star)
{
    return std::to_string(map.stars[star].hip);
}

}  // namespace

std::string match_record_text(const MatchRecord& record, const std::vector<MarkerMatch>& entries, const Map& map,
                              const SearchPattern& pattern)
{
    RecordText text;
    text.integer("Matches", record.matches);
    if (record.matches == 0) {
        text.integer("Diff_d", 0).integer("Diff_a", 0);
        return text.str();
    }
    text.number("Diff_d", record.diff_d).number("Diff_a", record.diff_a);
    text.text("Marker 1", star_key(map, record.master));
    // Place 0 of the pattern is the normalizer's own marker. Entries hold places from 1 up, so
    // they never repeat it.
    text.text("Marker " + pattern.ids.front(), star_key(map, record.normalizer));
    for (const MarkerMatch& match : entries) {
        text.text("Marker " + pattern.ids[match.marker], star_key(map, match.star));
    }
    return text.str();
}

std::string match_record_text(const MatchRecord& record, const MatchComparison& comparison)
{
    PlainMatchSearch search(comparison, false);
    // The search wants the normalizer's place in the master's row; `record.normalizer` is a star
    // index and would select a different neighbour.
    return match_record_text(record, search.marker_entries(record.master, record.normalizer_place), comparison.map(),
                             comparison.pattern());
}

// Here `normalizer` and `target` are star indices, unlike in MatchComparison, where they are
// places in the row.
std::string debug_line(const Map& map, const SearchPattern& pattern, std::size_t master, std::size_t normalizer,
                       std::size_t target, std::size_t marker, const Differences& differences)
{
    return "Master: " + star_key(map, master) + ", Normalizer: " + star_key(map, normalizer) +
           ", Target: " + star_key(map, target) + ", Difference distance: " + format_double(differences.distance) +
           ", Difference angle: " + format_double(differences.angle) + ", Marker: " + pattern.ids[marker] + "\r\n";
}

}  // namespace orvane
