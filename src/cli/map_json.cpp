#include "map_json.h"

#include "starmap/map_file.h"

#include <string>

namespace orvane::cli {
namespace {

void write_parameters(JsonWriter& json, const Map& map)
{
    json.key("latitude");
    json.value(map.parameters.latitude);
    json.key("step_size");
    json.value(map.parameters.step_size);
    json.key("ybp_min");
    json.value(map.parameters.ybp_min);
    json.key("ybp_max");
    json.value(map.parameters.ybp_max);
    json.key("mag_limit");
    json.value(map.parameters.mag_limit);
    json.key("neighbours");
    json.value(map.parameters.neighbours);
    json.key("dec_limit");
    json.value(map.parameters.dec_limit);
    json.key("DEG_PER_MAS");
    json.value(map.parameters.DEG_PER_MAS);
    json.key("atlas");
    json.begin_object();
    json.end_object();
    json.key("ybp");
    json.value(map.ybp);
}

void write_stars(JsonWriter& json, const Map& map)
{
    json.key("stars");
    json.begin_array();
    for (const Star& star : map.stars) {
        json.begin_object();
        json.key("hip");
        json.value(star.hip);
        const std::pair<const char*, double> fields[] = {
            {"mag", star.mag},     {"ra", star.ra},         {"de", star.de},        {"pm_ra", star.pm_ra},
            {"pm_de", star.pm_de}, {"cal_ra", star.cal_ra}, {"cal_de", star.cal_de}};
        for (const auto& [name, value] : fields) {
            json.key(name);
            json.value(value);
        }
        json.end_object();
    }
    json.end_array();
}

// One table level per star: row(s, writer) writes the inner object's entries.
template <typename Row>
void write_table(JsonWriter& json, const Map& map, const char* name, Row row)
{
    json.key(name);
    json.begin_object();
    for (std::size_t s = 0; s < map.stars.size(); ++s) {
        json.key(std::to_string(map.stars[s].hip));
        json.begin_object();
        row(s);
        json.end_object();
    }
    json.end_object();
}

}  // namespace

void write_map_json(JsonWriter& json, const Map& map, bool with_norm)
{
    const auto hip_of = [&](std::size_t s, std::size_t j) {
        return std::to_string(map.stars[map.neighbours_of(s)[j]].hip);
    };
    const auto pairs = [&](auto value_of) {
        return [&, value_of](std::size_t s) {
            for (std::size_t j = 0; j < map.row_size(); ++j) {
                json.key(hip_of(s, j));
                json.value(value_of(s, j));
            }
        };
    };
    const auto triples = [&](auto value_of) {
        return [&, value_of](std::size_t s) {
            for (std::size_t n = 0; n < map.row_size(); ++n) {
                json.key(hip_of(s, n));
                json.begin_object();
                for (std::size_t t = 0; t < map.row_size(); ++t) {
                    json.key(hip_of(s, t));
                    json.value(value_of(s, n, t));
                }
                json.end_object();
            }
        };
    };

    json.begin_object();
    json.key("type");
    json.value(kMapFileType);
    json.key("version");
    json.value(kMapFileVersion);
    write_parameters(json, map);
    write_stars(json, map);
    write_table(json, map, "distances", pairs([&](std::size_t s, std::size_t t) { return map.distance(s, t); }));
    write_table(json, map, "angles", pairs([&](std::size_t s, std::size_t t) { return map.angle(s, t); }));
    if (with_norm) {
        write_table(json, map, "norm_dist",
                    triples([&](std::size_t s, std::size_t n, std::size_t t) { return map.norm_dist(s, n, t); }));
        write_table(json, map, "norm_ang",
                    triples([&](std::size_t s, std::size_t n, std::size_t t) { return map.norm_ang(s, n, t); }));
    }
    json.end_object();
    json.finish();
}

}  // namespace orvane::cli
