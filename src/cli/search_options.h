#pragma once

#include "command_line.h"
#include "pattern/marker_table.h"
#include "results/result_sidecar.h"
#include "results/trials_part.h"
#include "runs/chance_test_run.h"

#include <QString>

#include <string>
#include <string_view>

namespace orvane::cli {

// The pattern's marker table, refused with the file's name when the search
// cannot use it; records the file and its image's size in `inputs`.
MarkerTable search_markers(const QString& path, SearchInputs& inputs);

// The decimal option `name`, `fallback` when it is not given; a value that
// `check` refuses (a tolerance not a finite number above 0, a radius
// outside (0, 50]) is a usage error that quotes the text as typed.
double setting_option(const Arguments& args, const std::string& name, double fallback,
                      double (*check)(double, const std::string&, std::string_view));

// The names of the chance test's options, for the verbs that take them.
inline constexpr const char* kChanceOption = "chance";
inline constexpr const char* kSeedOption = "seed";
inline constexpr const char* kChanceFromOption = "chance-from";  // repeatable

// --chance N [--seed S]: N random patterns (0, as without the option: no
// test) drawn from the streams of seed S (0 without --seed), a whole
// number up to kMaxChanceSeed. --seed without --chance, and either beside
// --chance-from, is a usage error.
ChanceTestRequest chance_test_options(const Arguments& args);

// --seed S as a seed (0 without it).
std::uint64_t seed_option(const Arguments& args);

// The parts every --chance-from names, read (none without the option).
std::vector<NamedTrialsPart> chance_parts(const Arguments& args);

// The part a trials run on `maps` with these settings writes, without its
// shard's bests; `request` gives the seed, the trials and the shard.
TrialsPart trials_part_of(const SidecarInput& pattern, std::vector<AtlasMapFile> maps, std::vector<std::string> skipped,
                          const ChanceTestRequest& request, double radius_percent, bool mirror);

// The names of the skipped files, as a part lists them.
std::vector<std::string> file_names(const std::vector<AtlasSkippedFile>& skipped);

// The chance test merged from `parts` (not empty), refused with Error
// naming a part that was not written for the run on `maps` with these
// settings (merged_trial_bests): the first part's trials and seed, every
// trial searched elsewhere.
ChanceTestRequest merged_chance_test(const std::vector<NamedTrialsPart>& parts, const SidecarInput& pattern,
                                     std::vector<AtlasMapFile> maps, std::vector<std::string> skipped,
                                     double radius_percent, bool mirror);

}  // namespace orvane::cli
