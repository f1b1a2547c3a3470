#pragma once

#include <optional>
#include <string_view>

namespace orvane {

// How the stars of a map are put at its epoch.
//
// Classic: linear motion in right ascension and declination with
// DEG_PER_MAS (calculate_new_coordinates); distances between the catalogue
// positions; no precession. The default, and what every version 1 map file holds.
//
// Rigorous: each star moved along its space motion from J1991.25 (ERFA's
// eraPmsafe, with the parallax and the radial velocity of the shipped
// bright star table), then rotated to the mean equator and equinox of the
// epoch by the long-term precession of Vondrak, Capitaine and Wallace
// (2011, eraLtpb). Every quantity of the map (cal_ra, cal_de, distances,
// bearings, which stars rise) comes from these positions.
enum class PositionModel { Classic, Rigorous };

// "classic" / "rigorous": the names the map file, the sidecars and
// orvane-cli use.
std::string_view position_model_name(PositionModel model);
// The model of that name, or none.
std::optional<PositionModel> position_model_named(std::string_view name);
// "Linear (classic)" / "Space motion and precession": as the Star Map page
// and the Results page show it.
std::string_view position_model_title(PositionModel model);

}  // namespace orvane
