#include "search_options.h"

#include "common/error.h"
#include "pattern/pattern_file.h"
#include "search/geometry/pattern_geometry.h"
#include "search/verified/group_acceptance.h"

#include <limits>

namespace orvane::cli {

MarkerTable search_markers(const QString& path, SearchInputs& inputs)
{
    std::string sha256;
    PatternFile pattern = read_pattern_file(path, &sha256);
    inputs.pattern = {path.toStdString(), sha256};
    if (pattern.image) inputs.image = ImageSize{pattern.image->width(), pattern.image->height()};
    MarkerTable markers = std::move(pattern).markers(path);
    try {
        check_search_markers(markers);
    } catch (const Error& error) {
        throw Error(path.toStdString() + ": " + error.what());
    }
    return markers;
}

double setting_option(const Arguments& args, const std::string& name, double fallback,
                      double (*check)(double, const std::string&, std::string_view))
{
    const double value = args.decimal_or(name, fallback);
    try {
        return check(value, "--" + name, args.value(name).value_or(std::string()));
    } catch (const Error& error) {
        throw UsageError(error.what());
    }
}

ChanceTestRequest chance_test_options(const Arguments& args)
{
    if (args.has(kChanceFromOption) && (args.has(kChanceOption) || args.has(kSeedOption))) {
        throw UsageError(
            "--chance-from takes the place of --chance and --seed: the parts give the trials and the seed");
    }
    if (args.has(kSeedOption) && !args.has(kChanceOption)) throw UsageError("--seed is given only with --chance");
    ChanceTestRequest request;
    if (args.has(kChanceOption)) {
        request.trials = std::size_t(args.integer(kChanceOption, 0, std::numeric_limits<int>::max()));
    }
    request.seed = seed_option(args);
    return request;
}

std::uint64_t seed_option(const Arguments& args)
{
    return args.has(kSeedOption) ? parse_unsigned(args.required(kSeedOption), "--seed", kMaxChanceSeed) : 0;
}

std::vector<NamedTrialsPart> chance_parts(const Arguments& args)
{
    std::vector<NamedTrialsPart> parts;
    for (const std::string& path : args.values(kChanceFromOption)) {
        parts.push_back({path, read_trials_part(QString::fromStdString(path))});
    }
    return parts;
}

std::vector<std::string> file_names(const std::vector<AtlasSkippedFile>& skipped)
{
    std::vector<std::string> names;
    for (const AtlasSkippedFile& file : skipped) names.push_back(file.file);
    return names;
}

TrialsPart trials_part_of(const SidecarInput& pattern, std::vector<AtlasMapFile> maps, std::vector<std::string> skipped,
                          const ChanceTestRequest& request, double radius_percent, bool mirror)
{
    TrialsPart part;
    part.tool = tool_name_and_version();
    part.pattern = pattern;
    part.maps = std::move(maps);
    part.skipped = std::move(skipped);
    part.seed = request.seed;
    part.trials = request.trials;
    part.shard_count = request.shard_count;
    part.shard = request.shard;
    part.radius_percent = radius_percent;
    part.mirror = mirror;
    part.group_limit_deg = kMaxGroupRadiusDeg;
    return part;
}

ChanceTestRequest merged_chance_test(const std::vector<NamedTrialsPart>& parts, const SidecarInput& pattern,
                                     std::vector<AtlasMapFile> maps, std::vector<std::string> skipped,
                                     double radius_percent, bool mirror)
{
    ChanceTestRequest request;
    request.trials = parts.front().part.trials;
    request.seed = parts.front().part.seed;
    const TrialsPart run =
        trials_part_of(pattern, std::move(maps), std::move(skipped), request, radius_percent, mirror);
    request.searched_elsewhere = merged_trial_bests(parts, run);
    return request;
}

}  // namespace orvane::cli
