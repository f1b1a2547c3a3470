#pragma once

#include "result_sidecar.h"

#include <string>

namespace orvane {

// The calendar date that stands for a map's epoch in a planetarium: the
// present is taken as J2000.0, so `ybp` years before present is the year
// 2000 - ybp in astronomical numbering (year 0 is 1 BC, -1 is 2 BC), and
// the date is that year's 1 January at 12:00 UTC, as J2000.0 is. Written
// as Stellarium's scripting API reads a date ("yyyy-mm-ddThh:mm:ss", the
// year with a leading minus before year 0 and at least four digits):
// 0 -> "2000-01-01T12:00:00", 1500 -> "0500-01-01T12:00:00",
// 12000 -> "-10000-01-01T12:00:00".
std::string stellarium_date(int ybp);

// A Stellarium script (.ssc) to check a candidate in the planetarium: it
// stops the clock, puts the observer at the map's latitude (longitude 0:
// a map has none), sets the date of the map's epoch (stellarium_date),
// selects the candidate's first matched star by its HIP number and keeps
// it centred. Throws Error when no marker of the candidate found a star.
std::string stellarium_script(const SidecarMap& map, const SidecarCandidate& candidate);

}  // namespace orvane
