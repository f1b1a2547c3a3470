// orvane-cli search and sweep with two markers and with markers that share
// a pixel, on the real magnitude 4.5 map (100 neighbours): both succeed, and
// the verified ranking is empty below three markers and with markers on one
// pixel.
#include "cli/cli_runner.h"
#include "pattern/pattern_file.h"
#include "results/atlas_result_json.h"
#include "results/sidecar_json.h"
#include "search/real_inputs.h"
#include "starmap/atlas.h"
#include "starmap/map_file.h"
#include "support/scratch_dir.h"

#include <QDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using testing::cli;
using testing::Outcome;
using testing::ScratchDir;

struct MarkersCase {
    const char* name;
    std::vector<std::size_t> from_neighbourhood;  // places in an 8-marker pattern about Dubhe
    bool judged;                                  // the verified ranking may hold candidates
};

class FewMarkers : public ::testing::TestWithParam<MarkersCase> {};

TEST_P(FewMarkers, SearchAndSweepSucceed)
{
    ScratchDir scratch;
    const auto map = testing::cached_real_map(4.5, 100);
    ASSERT_TRUE(QDir(scratch.path()).mkdir("atlas"));
    write_map_file(*map, scratch.file("atlas/" + map_file_name_for(0, false)));
    const MarkerTable drawn = testing::neighbourhood_pattern(
        *map, testing::star_place(*map, testing::kBenchmarkMasterHip), testing::kBenchmarkMarkers);
    std::vector<QPoint> points;
    for (const std::size_t place : GetParam().from_neighbourhood) points.push_back({drawn[place].x, drawn[place].y});
    write_pattern_file({number_markers(points), std::nullopt}, scratch.file("p.ptn"));
    const bool judged = GetParam().judged;

    const Outcome searched = cli({"search", "p.ptn", "atlas/" + map_file_name_for(0, false).toStdString()});
    ASSERT_EQ(searched.status, 0) << searched.err;
    const QStringList sidecars = QDir(scratch.path()).entryList({"*.json"});
    ASSERT_EQ(sidecars.size(), 1);
    const ResultSidecar sidecar = read_sidecar_file(sidecars[0]);
    ASSERT_TRUE(sidecar.by_verified);
    EXPECT_EQ(!sidecar.by_verified->empty(), judged);

    const Outcome swept = cli({"sweep", "p.ptn", "atlas", "--json", "s.json", "--csv", "s.csv"});
    ASSERT_EQ(swept.status, 0) << swept.err;
    const AtlasResult atlas = read_atlas_result_file("s.json");
    ASSERT_EQ(atlas.epochs.size(), 1u);
    EXPECT_EQ(atlas.epochs[0].best.has_value(), judged);
}

INSTANTIATE_TEST_SUITE_P(Tables, FewMarkers,
                         ::testing::Values(MarkersCase{"TwoMarkers", {0, 1}, false},
                                           MarkersCase{"ThreeMarkers", {0, 1, 2}, true},
                                           MarkersCase{"AMarkerOnMarkerOne", {0, 1, 2, 0}, false},
                                           MarkersCase{"TwoMarkersAtOnePoint", {0, 1, 2, 3, 3}, false},
                                           MarkersCase{"EightMarkers", {0, 1, 2, 3, 4, 5, 6, 7}, true}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace orvane
