#pragma once

#include "common/json_writer.h"
#include "starmap/map.h"

namespace orvane::cli {

// A map in its logical form: every field by name in file order, stars as
// objects, the tables as nested objects keyed by HIP strings in their order;
// the two normalised tables unless `with_norm` is false.
void write_map_json(JsonWriter& json, const Map& map, bool with_norm);

}  // namespace orvane::cli
