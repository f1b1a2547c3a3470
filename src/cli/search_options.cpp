#include "search_options.h"

#include "common/error.h"
#include "pattern/pattern_file.h"
#include "search/geometry/pattern_geometry.h"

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
    if (args.has(kSeedOption) && !args.has(kChanceOption)) throw UsageError("--seed is given only with --chance");
    ChanceTestRequest request;
    if (args.has(kChanceOption)) {
        request.trials = std::size_t(args.integer(kChanceOption, 0, std::numeric_limits<int>::max()));
    }
    if (args.has(kSeedOption)) request.seed = parse_unsigned(args.required(kSeedOption), "--seed", kMaxChanceSeed);
    return request;
}

}  // namespace orvane::cli
