#pragma once

#include "common/json_writer.h"
#include "pattern/pattern_file.h"

namespace orvane::cli {

// A pattern file in its logical form: "type", "version", then
// "marker_list" as {"1": {"x": .., "y": ..}, ...} and "image" as its
// "width" and "height", each when the file holds it.
void write_pattern_json(JsonWriter& json, const PatternFile& pattern);

}  // namespace orvane::cli
