#pragma once

#include "atlas_result.h"
#include "result_sidecar.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

// One shard of a chance test, searched on its own ("orvane-trials-part",
// docs/file-formats.md): the trials i with i mod shard_count = shard of
// `trials` drawn from `seed`, searched on `maps` as search and sweep search
// them. Everything but the shard and its bests must agree between the
// parts of one test and with the run that merges them.
struct TrialsPart {
    std::string tool;  // tool_name_and_version() of the run that wrote it
    SidecarInput pattern;
    std::vector<AtlasMapFile> maps;    // the maps searched, in epoch order
    std::vector<std::string> skipped;  // the maps that could not be read (their names)
    std::uint64_t seed = 0;
    std::size_t trials = 0;
    std::size_t shard_count = 1;
    std::size_t shard = 0;
    double radius_percent = 0;
    bool mirror = false;
    double group_limit_deg = 0;
    // [trial index, best (+infinity: no candidate)], every trial of the shard in trial order.
    std::vector<std::pair<std::size_t, double>> bests;

    friend bool operator==(const TrialsPart&, const TrialsPart&) = default;
};

// The part's JSON text (one line, ending with a newline).
std::string trials_part_json(const TrialsPart& part);

// Writes the part to `path`, which must not exist (refuse_existing_output):
// claimed by exclusive creation, removed again when the write fails. Throws
// Error naming the file.
void write_trials_part(const QString& path, const TrialsPart& part);

// The part file at `path`, read strictly: Error naming the file and the key
// path for anything malformed, and for bests that are not exactly the
// shard's trials in order ("bests[2]: trial 7 is not the shard's next, 5").
TrialsPart read_trials_part(const QString& path);
TrialsPart parse_trials_part(const QByteArray& bytes, const std::string& file_name);

// A part as read, with the path it was named by.
struct NamedTrialsPart {
    std::string path;
    TrialsPart part;
};

// Every trial's best, merged from `parts`. Each part must have been written
// for `run` (all but its shard and bests compared: the tool version, the
// pattern's SHA-256, the maps and their SHA-256, the skipped maps, the
// seed, the trial count, the radius, the mirror setting and the group
// limit; the shard count is the first part's), and together the parts must
// hold every shard exactly once. Throws Error naming the part otherwise.
std::vector<double> merged_trial_bests(const std::vector<NamedTrialsPart>& parts, const TrialsPart& run);

}  // namespace orvane
