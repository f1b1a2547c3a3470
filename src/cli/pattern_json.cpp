/*
 * Writes a pattern as one line of JSON, with the type and version first and then the parts the
 * pattern has. For the image only the width and height are given, not its pixels.
 */
#include "pattern_json.h"

namespace orvane::cli {

void write_pattern_json(JsonWriter& json, const PatternFile& pattern)
{
    json.begin_object();
    json.key("type");
    json.value(kPatternFileType);
    json.key("version");
    json.value(kPatternFileVersion);
    // An absent list leaves the key out, while a present but empty one gives an empty object.
    if (pattern.marker_list) {
        json.key("marker_list");
        json.begin_object();
        for (const MarkerRecord& marker : *pattern.marker_list) {
            json.key(marker.id);
            json.begin_object();
            json.key("x");
            json.value(marker.x);
            json.key("y");
            json.value(marker.y);
            json.end_object();
        }
        json.end_object();
    }
    if (pattern.image) {
        json.key("image");
        json.begin_object();
        json.key("width");
        json.value(pattern.image->width());
        json.key("height");
        json.value(pattern.image->height());
        json.end_object();
    }
    json.end_object();
    json.finish();
}

}  // namespace orvane::cli
