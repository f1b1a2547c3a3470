#pragma once

#include "pattern/pattern_file.h"
#include "search/real_inputs.h"
#include "starmap/atlas.h"
#include "starmap/map_file.h"
#include "support/scratch_dir.h"

#include <QDir>

#include <gtest/gtest.h>

namespace orvane::testing {

// In the scratch folder: "atlas/" with two maps of a small series (the
// present first, then 20,000 years ago) and "dipper.ptn", a pattern drawn
// about Dubhe on the present sky.
inline void write_sweep_inputs(const ScratchDir& scratch)
{
    ASSERT_TRUE(QDir(scratch.path()).mkdir("atlas"));
    for (const int ybp : {20000, 0}) {
        write_map_file(*real_map(3.5, 30, ybp), scratch.file("atlas/" + map_file_name_for(ybp, false)));
    }
    const auto present = real_map(3.5, 30);
    const MarkerTable markers = neighbourhood_pattern(*present, star_place(*present, kBenchmarkMasterHip), 5);
    write_pattern_file({markers, std::nullopt}, scratch.file("dipper.ptn"));
}

}  // namespace orvane::testing
