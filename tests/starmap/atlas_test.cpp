#include "starmap/atlas.h"
#include "common/error.h"
#include "starmap/map_file.h"
#include "support/catalogue_fixture.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace orvane {
namespace {

using testing::ScratchDir;

struct EpochCase {
    int ybp_min, step, ybp_max;
    std::vector<int> epochs;
};

void PrintTo(const EpochCase& c, std::ostream* os)
{
    *os << c.ybp_min << ".." << c.ybp_max << " step " << c.step;
}

class AtlasEpochs : public ::testing::TestWithParam<EpochCase> {};

TEST_P(AtlasEpochs, FollowTheStepUpToTheLastAllowed)
{
    const auto& c = GetParam();
    EXPECT_EQ(Atlas(45, c.ybp_min, c.step, c.ybp_max, 4.5, 10).epochs(), c.epochs);
}

INSTANTIATE_TEST_SUITE_P(Cases, AtlasEpochs,
                         ::testing::Values(EpochCase{5000, 0, 20000, {5000}},
                                           EpochCase{0, 3000, 10000, {0, 3000, 6000, 9000}},
                                           EpochCase{2000, 500, 1000, {}},
                                           EpochCase{0, 500, 1500, {0, 500, 1000, 1500}},
                                           EpochCase{30000, 0, 30000, {30000}}));

TEST(AtlasNames, DefaultFolderAndKeys)
{
    ScratchDir scratch;
    const Atlas atlas(45, 5000, 0, 20000, 4.5, 10);
    EXPECT_EQ(atlas.default_folder(), QDir(scratch.path()).filePath("Atlases/Atlas_45N_5k-20k"));
    EXPECT_EQ(map_key(12000), "map_12000BP");
    EXPECT_EQ(Atlas(0, 1999, 1000, 60000, 4.5, 1).default_folder().section('/', -1), "Atlas_0N_1k-60k");
}

struct NameCase {
    int ybp_min, step, ybp_max, ybp;
    const char* name;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class MapFileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(MapFileNames, WholeThousandsUnlessTwoEpochsShareOne)
{
    const auto& c = GetParam();
    EXPECT_EQ(Atlas(45, c.ybp_min, c.step, c.ybp_max, 4.5, 10).map_file_name(c.ybp), QString(c.name));
}

INSTANTIATE_TEST_SUITE_P(Cases, MapFileNames,
                         ::testing::Values(NameCase{0, 1000, 60000, 12000, "Map_12k BP.map"},
                                           NameCase{0, 1000, 60000, 60000, "Map_60k BP.map"},
                                           NameCase{0, 500, 60000, 12500, "Map_12.5k BP.map"},
                                           NameCase{0, 500, 60000, 12000, "Map_12k BP.map"},
                                           NameCase{0, 500, 60000, 500, "Map_0.5k BP.map"},
                                           NameCase{250, 500, 2000, 250, "Map_0.25k BP.map"},
                                           NameCase{250, 500, 2000, 1750, "Map_1.75k BP.map"},
                                           // Distinct thousands keep the plain name.
                                           NameCase{500, 1000, 3500, 2500, "Map_2k BP.map"},
                                           NameCase{5000, 0, 20000, 5000, "Map_5k BP.map"}));

TEST(NormalisedPath, FoldsSeparatorsAndDots)
{
    EXPECT_EQ(normalised_path(""), ".");
    EXPECT_EQ(normalised_path("/a//b/./c/../d/"), "/a/b/d");
    EXPECT_EQ(normalised_path("Atlases/X"), QDir::current().absoluteFilePath("Atlases/X"));
    EXPECT_EQ(normalised_path("Atlases/X"), normalised_path("./Atlases//X/"));
    EXPECT_NE(normalised_path("Atlases/x"), normalised_path("Atlases/X"));
}

// A small sky: a ring of stars around the north pole and a few others.
void write_catalogue(const QString& path)
{
    std::string text;
    for (int i = 0; i < 12; ++i) {
        text += testing::catalogue_line(std::to_string(100 + i), "3.00", std::to_string(i * 30.0), "+70.0",
                                        std::to_string(i * 10.0 - 50), "-20.0") +
                "\n";
    }
    text += testing::catalogue_line("200", "1.00", "10.0", "-60.0", "0", "0") + "\n";
    testing::write_text_file(path, text);
}

struct SaveRun {
    QString offered;
    int calls = 0;
};

FolderChooser answer_with(SaveRun& run, const QString& answer)
{
    return [&run, answer](const QString& offered) {
        run.offered = offered;
        ++run.calls;
        return answer;
    };
}

TEST(AtlasSave, ChoosingTheDefaultFolderWritesThere)
{
    ScratchDir scratch;
    write_catalogue("hip_main.dat");
    Atlas atlas(45, 0, 500, 1000, 4.5, 3);
    SaveRun run;
    // Another spelling of the same folder counts as the default folder.
    atlas.createAtlas(answer_with(run, "./Atlases//Atlas_45N_0k-1k/"));
    EXPECT_EQ(run.calls, 1);
    EXPECT_EQ(run.offered, atlas.default_folder());
    for (const char* name : {"Map_0k BP.map", "Map_0.5k BP.map", "Map_1k BP.map"}) {
        EXPECT_TRUE(QFileInfo::exists(QString("Atlases/Atlas_45N_0k-1k/") + name)) << name;
    }
    EXPECT_EQ(atlas.atlas.size(), 3u);
    EXPECT_EQ(atlas.atlas[1].key, "map_500BP");
    EXPECT_EQ(atlas.load(1).ybp, 500);
    EXPECT_EQ(atlas.load(1).stars.size(), 12u);
}

TEST(AtlasSave, AnotherFolderRemovesTheUnusedDefaultFolder)
{
    ScratchDir scratch;
    write_catalogue("hip_main.dat");
    QDir().mkdir("elsewhere");
    testing::write_text_file("elsewhere/keep.txt", "x");
    Atlas atlas(45, 2000, 1000, 3000, 4.5, 3);
    SaveRun run;
    atlas.createAtlas(answer_with(run, "elsewhere"));
    EXPECT_FALSE(QFileInfo::exists("Atlases/Atlas_45N_2k-3k"));
    EXPECT_TRUE(QFileInfo::exists("Atlases"));
    EXPECT_TRUE(QFileInfo::exists("elsewhere/Map_2k BP.map"));
    EXPECT_TRUE(QFileInfo::exists("elsewhere/Map_3k BP.map"));
    EXPECT_TRUE(QFileInfo::exists("elsewhere/keep.txt"));
}

TEST(AtlasSave, CancellingWritesIntoTheWorkingDirectory)
{
    ScratchDir scratch;
    write_catalogue("hip_main.dat");
    Atlas atlas(45, 5000, 0, 20000, 4.5, 3);
    SaveRun run;
    atlas.createAtlas(answer_with(run, ""));
    EXPECT_FALSE(QFileInfo::exists("Atlases/Atlas_45N_5k-20k"));
    EXPECT_TRUE(QFileInfo::exists("Map_5k BP.map"));
    EXPECT_EQ(read_map_file("Map_5k BP.map").ybp, 5000);
}

TEST(AtlasSave, AnEarlierDefaultFolderIsNeverRemoved)
{
    ScratchDir scratch;
    write_catalogue("hip_main.dat");
    QDir().mkpath("Atlases/Atlas_45N_5k-20k");
    Atlas atlas(45, 5000, 0, 20000, 4.5, 3);
    SaveRun run;
    atlas.createAtlas(answer_with(run, ""));
    EXPECT_TRUE(QFileInfo::exists("Atlases/Atlas_45N_5k-20k"));
    EXPECT_TRUE(QFileInfo::exists("Map_5k BP.map"));
}

TEST(AtlasSave, NoEpochStillOffersTheFolderAndWritesNothing)
{
    ScratchDir scratch;
    Atlas atlas(45, 2000, 500, 1000, 4.5, 3);  // no catalogue needed: nothing is built
    SaveRun run;
    atlas.createAtlas(answer_with(run, "Atlases/Atlas_45N_2k-1k"));
    EXPECT_EQ(run.calls, 1);
    EXPECT_TRUE(QDir("Atlases/Atlas_45N_2k-1k").isEmpty());
}

TEST(AtlasSave, AMissingCatalogueMakesNoFolderAndWritesNothing)
{
    ScratchDir scratch;
    Atlas atlas(45, 0, 1000, 2000, 4.5, 3);
    SaveRun run;
    try {
        atlas.createAtlas(answer_with(run, ""));
        FAIL();
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("hip_main.dat"), std::string::npos);
    }
    EXPECT_EQ(run.calls, 0);
    EXPECT_TRUE(QDir(".").isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
}

TEST(AtlasSave, ABrokenCatalogueLineEndsTheSeriesWithItsNumber)
{
    ScratchDir scratch;
    testing::write_text_file("hip_main.dat", testing::still_star(1, 10, 10) + "\nH|2|x\n");
    Atlas atlas(45, 0, 0, 0, 4.5, 3);
    SaveRun run;
    EXPECT_THROW(
        {
            try {
                atlas.createAtlas(answer_with(run, ""));
            } catch (const Error& error) {
                EXPECT_STREQ(error.what(), "hip_main.dat: line 2: field 5 is missing");
                throw;
            }
        },
        Error);
    EXPECT_EQ(run.calls, 0);
}

TEST(AtlasSave, AWriteFailureNamesTheFileAndKeepsEarlierFiles)
{
    ScratchDir scratch;
    write_catalogue("hip_main.dat");
    QDir().mkpath("out/Map_1k BP.map");  // a folder where the second file should go
    Atlas atlas(45, 0, 1000, 2000, 4.5, 3);
    SaveRun run;
    try {
        atlas.createAtlas(answer_with(run, "out"));
        FAIL();
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("Map_1k BP.map"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(QFileInfo::exists("out/Map_0k BP.map"));
    EXPECT_FALSE(QFileInfo::exists("out/Map_2k BP.map"));
}

TEST(AtlasSave, ReplacesAnExistingMapFileWhole)
{
    ScratchDir scratch;
    write_catalogue("hip_main.dat");
    QDir().mkdir("out");
    testing::write_text_file("out/Map_3k BP.map", std::string(1 << 20, 'x'));
    Atlas atlas(45, 3000, 0, 3000, 4.5, 3);
    SaveRun run;
    atlas.createAtlas(answer_with(run, "out"));
    EXPECT_EQ(read_map_file("out/Map_3k BP.map").ybp, 3000);
}

TEST(AtlasBuild, ParallelFilesEqualSerialFiles)
{
    ScratchDir scratch;
    write_catalogue("hip_main.dat");
    for (unsigned threads : {1u, 3u}) {
        AtlasOptions options;
        options.threads = threads;
        Atlas atlas(45, 0, 5000, 60000, 4.5, 5, options);
        SaveRun run;
        const QString folder = QString("threads%1").arg(threads);
        QDir().mkdir(folder);
        atlas.createAtlas(answer_with(run, folder));
    }
    const QStringList names = QDir("threads1").entryList(QDir::Files);
    EXPECT_EQ(names.size(), 13);
    for (const QString& name : names) {
        EXPECT_EQ(testing::read_whole_file("threads1/" + name), testing::read_whole_file("threads3/" + name))
            << name.toStdString();
    }
}

TEST(AtlasBuild, ARestoredMapEqualsTheBuiltOne)
{
    ScratchDir scratch;
    write_catalogue("hip_main.dat");
    Atlas atlas(45, 40000, 0, 40000, 6.5, 4);
    SaveRun run;
    atlas.createAtlas(answer_with(run, ""));
    Map built(40000, atlas);
    built.createMap(Catalogue::read("hip_main.dat"), NeighbourMethod::AllPairs);
    EXPECT_EQ(read_map_file("Map_40k BP.map"), built);
}

}  // namespace
}  // namespace orvane
