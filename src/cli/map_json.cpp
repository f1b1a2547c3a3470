/*
 * Streams a map as one JSON object, so the order of the calls is the order of the output.
 * Parameters and star columns come from the tables in map_layout, while the distance and angle
 * tables are written star by star through small row-writing lambdas. Those lambdas turn positions
 * in a star's neighbour row into HIP numbers for the keys.
 */
#include "map_json.h"

#include "starmap/map_file.h"
#include "starmap/map_layout.h"

#include <string>
#include <variant>

namespace orvane::cli {
namespace {

void write_model(JsonWriter& json, const Map& map)
{
    json.key("model");
    json.begin_object();
    json.key("name");
    json.value(std::string(position_model_name(map.parameters.model)));
    json.key("radial_velocities");
    json.value(radial_velocity_source(map.parameters.model));
    json.end_object();
}

void write_parameters(JsonWriter& json, const Map& map)
{
    for (const auto& field : map_layout::kParameters) {
        json.key(field.name);
        // The fields differ in type, so each holds a variant of member pointers; visiting it picks
        // the JsonWriter::value overload for that type.
        std::visit([&](auto member) { json.value(map.parameters.*member); }, field.member);
    }
    // Written as an empty object for every map.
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
        for (const auto& column : map_layout::kStarColumns) {
            json.key(column.name);
            std::visit([&](auto member) { json.value(star.*member); }, column.member);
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
    // Rows follow the order of map.stars, not the numeric order of the HIP keys.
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
    // `j` is a place in star s's neighbour row, not a star index. If that row is 4, 9, then j = 1
    // gives the HIP number of stars[9].
    const auto hip_of = [&](std::size_t s, std::size_t j) {
        return std::to_string(map.stars[map.neighbours_of(s)[j]].hip);
    };
    // Makes a row writer for write_table. `value_of` is captured by copy because it is a parameter
    // that ends when this lambda returns, before the row writer is called.
    const auto pairs = [&](auto value_of) {
        return [&, value_of](std::size_t s) {
            for (std::size_t j = 0; j < map.row_size(); ++j) {
                json.key(hip_of(s, j));
                json.value(value_of(s, j));
            }
        };
    };
    // Writes row size squared values per star, including those where n equals t: 100 neighbours
    // give 10,000 for each star in each table. This is the bulk that `with_norm` leaves out.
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
    const int version = map_file_version(map.parameters);
    json.key("version");
    json.value(version);
    // Version 1 output has no "model" key.
    if (version >= 2) write_model(json, map);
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
