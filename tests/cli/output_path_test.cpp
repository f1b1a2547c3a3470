// Every verb that writes refuses an output path holding something other
// than a regular file (a FIFO, a folder, a link to a FIFO, a dangling
// link), naming the path and what it is, before its work and without
// creating or replacing anything; through a link to a regular file it
// writes the link's target. The verbs run as separate processes with a
// time limit: a verb that opened a FIFO would wait for its other end
// forever, and the test then fails instead of hanging.
#include "support/path_kinds.h"
#include "support/run_process.h"
#include "support/scratch_dir.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

namespace orvane {
namespace {

using testing::PathKind;
using testing::PathKindCase;
using testing::read_whole_file;
using testing::ScratchDir;

// Long enough for any verb here, which takes well under a second.
constexpr int kTimeLimitMs = 60000;

// The process's working directory for a while.
class InFolder {
public:
    explicit InFolder(const QString& folder) : previous_(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~InFolder() { QDir::setCurrent(previous_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    QString previous_;
};

testing::ProcessResult cli(const QStringList& arguments)
{
    return testing::run_process(ORVANE_CLI_PATH, arguments, QProcessEnvironment::systemEnvironment(), kTimeLimitMs);
}

// What the verbs read, by absolute path.
struct Inputs {
    QString catalogue;
    QString pattern;
    QString image;
    QString maps;    // an atlas folder of one map
    QString map;     // its map
    QString result;  // the sidecar of the pattern searched in the map
};

// The atlas verb's series: one small map at the present.
QStringList atlas_arguments(const QString& catalogue, const QString& out)
{
    return {"atlas",       "--latitude", "45",           "--from", "0",           "--to",    "0",     "--step", "500",
            "--magnitude", "4.5",        "--neighbours", "100",    "--catalogue", catalogue, "--out", out};
}

struct Verb {
    const char* name;
    QString output;  // in the folder "o" of the scratch folder
    std::function<QStringList(const Inputs&)> arguments;
    // It writes into its working directory (search's debug.txt), which is
    // then "o"; its messages name the file by its name alone and a link's
    // target by its absolute path.
    bool writes_in_working_directory = false;
    // A link to a regular file is written through; false: refused as a file
    // that exists, as every output of the verb must be new.
    bool writes_through = true;
};

void PrintTo(const Verb& verb, std::ostream* os)
{
    *os << verb.name;
}

const std::vector<Verb> kVerbs = {
    {"Render", "o/out.svg",
     [](const Inputs& in) { return QStringList{"render", in.result, "--view", "sky", "--out", "o/out.svg"}; }},
    {"Pattern", "o/out.ptn",
     [](const Inputs& in) {
         return QStringList{"pattern", "o/out.ptn", "100,100", "300,140", "180,400", "--image", in.image};
     }},
    {"SweepJson", "o/out.json",
     [](const Inputs& in) {
         return QStringList{"sweep", in.pattern, in.maps, "--json", "o/out.json"};
     },
     false, false},
    {"SweepCsv", "o/out.csv",
     [](const Inputs& in) {
         return QStringList{"sweep", in.pattern, in.maps, "--csv", "o/out.csv"};
     },
     false, false},
    {"SearchDebug", "o/debug.txt",
     [](const Inputs& in) { return QStringList{"search", in.pattern, in.map, "--ang-dev", "1", "--debug"}; }, true},
    {"Atlas", "o/Map_0k BP.map", [](const Inputs& in) { return atlas_arguments(in.catalogue, "o"); }},
};

// The inputs, made once for all the cases: a map, the example pattern
// searched with it, and the debug.txt of that search.
class OutputPaths : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = std::make_unique<QTemporaryDir>();
        const QDir at(folder_->path());
        InFolder in(folder_->path());
        const auto atlas = cli(atlas_arguments(ORVANE_CATALOGUE_PATH, "maps"));
        ASSERT_EQ(atlas.exit_code, 0) << atlas.err.toStdString();
        inputs_ = {ORVANE_CATALOGUE_PATH,
                   ORVANE_SOURCE_DIR "/examples/big-dipper.ptn",
                   ORVANE_SOURCE_DIR "/examples/big-dipper.png",
                   at.filePath("maps"),
                   at.filePath("maps/Map_0k BP.map"),
                   {}};
        const auto search = cli({"search", inputs_.pattern, inputs_.map, "--ang-dev", "1", "--debug"});
        ASSERT_EQ(search.exit_code, 0) << search.err.toStdString();
        inputs_.result = at.filePath(QString::fromUtf8(search.err).trimmed().chopped(4) + ".json");
        ASSERT_TRUE(QFileInfo::exists(inputs_.result));
        debug_bytes_ = read_whole_file(at.filePath("debug.txt"));
        ASSERT_FALSE(debug_bytes_.isEmpty());
    }
    static void TearDownTestSuite() { folder_.reset(); }

    // Runs the verb from the scratch folder, or from "o" for a verb that
    // writes into its working directory.
    static testing::ProcessResult run(const Verb& verb, const Inputs& inputs)
    {
        if (!verb.writes_in_working_directory) return cli(verb.arguments(inputs));
        InFolder in("o");
        return cli(verb.arguments(inputs));
    }

    // The output's name in messages, and the folder of a link's target.
    static std::string message_name(const Verb& verb)
    {
        return (verb.writes_in_working_directory ? QFileInfo(verb.output).fileName() : verb.output).toStdString();
    }
    static std::string target_folder(const Verb& verb)
    {
        return verb.writes_in_working_directory ? QDir("o").absolutePath().toStdString() + "/" : "o/";
    }

    static inline std::unique_ptr<QTemporaryDir> folder_;
    static inline Inputs inputs_;
    static inline QByteArray debug_bytes_;
};

class EachVerbAndKind : public OutputPaths, public ::testing::WithParamInterface<std::tuple<Verb, PathKindCase>> {};

TEST_P(EachVerbAndKind, RefusesAllButARegularFileAndWritesThroughALinkToOne)
{
    const auto& [verb, kind] = GetParam();
    ScratchDir scratch;
    ASSERT_TRUE(QDir().mkdir("o"));
    ASSERT_TRUE(testing::make_path_kind(kind.kind, verb.output));
    const auto before = testing::folder_state("o");
    const auto result = run(verb, inputs_);
    const std::string err = result.err.toStdString();

    if (kind.kind == PathKind::LinkToRegularFile && verb.writes_through) {
        EXPECT_EQ(result.exit_code, 0) << err;
        EXPECT_TRUE(QFileInfo(verb.output).isSymLink());
        const QByteArray written = read_whole_file("o/target");
        EXPECT_NE(written, testing::kEarlierBytes);
        EXPECT_FALSE(written.isEmpty());
        if (verb.writes_in_working_directory) {
            EXPECT_EQ(written, debug_bytes_) << "debug.txt's bytes changed";
        }
        return;
    }
    const std::string refused = testing::refused_as(kind.kind, target_folder(verb));
    EXPECT_EQ(result.exit_code, 1) << err;
    EXPECT_EQ(err,
              message_name(verb) +
                  (refused.empty() ? ": already exists; not overwritten" : ": not a regular file (" + refused + ")") +
                  "\n");
    EXPECT_EQ(testing::folder_state("o"), before) << "something was created or replaced";
    EXPECT_EQ(testing::folder_state("."), std::vector<std::string>{"o: folder of " + std::to_string(before.size())});
}

INSTANTIATE_TEST_SUITE_P(Cases, EachVerbAndKind,
                         ::testing::Combine(::testing::ValuesIn(kVerbs), ::testing::ValuesIn(testing::kPathKinds)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) + "_" + std::get<1>(test.param).name;
                         });

class EachVerb : public OutputPaths, public ::testing::WithParamInterface<Verb> {};

// The output is looked at before any input is read: with every input
// missing, the refusal is still the only message.
TEST_P(EachVerb, RefusesAFifoBeforeReadingItsInputs)
{
    const Verb& verb = GetParam();
    ScratchDir scratch;
    ASSERT_TRUE(QDir().mkdir("o"));
    ASSERT_TRUE(testing::make_path_kind(PathKind::Fifo, verb.output));
    const QString absent = scratch.file("absent");
    const auto result =
        run(verb, {absent + ".dat", absent + ".ptn", absent + ".png", absent, absent + ".map", absent + ".json"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err.toStdString(), message_name(verb) + ": not a regular file (a FIFO)\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, EachVerb, ::testing::ValuesIn(kVerbs),
                         [](const auto& test) { return std::string(test.param.name); });

// Before it writes, the atlas verb reads the *.map files of its folder to
// find maps of another series; a FIFO so named, or a link to one, is left
// unopened and unchanged.
TEST_F(OutputPaths, AtlasLeavesAFifoOfAnotherNameAlone)
{
    ScratchDir scratch;
    ASSERT_TRUE(QDir().mkdir("o"));
    ASSERT_TRUE(testing::make_path_kind(PathKind::Fifo, "o/other.map"));
    std::filesystem::create_symlink("other.map", "o/link.map");
    const auto result = cli(atlas_arguments(ORVANE_CATALOGUE_PATH, "o"));
    EXPECT_EQ(result.exit_code, 0) << result.err.toStdString();
    EXPECT_EQ(
        testing::folder_state("o"),
        (std::vector<std::string>{"Map_0k BP.map: " + std::to_string(QFileInfo("o/Map_0k BP.map").size()) + " bytes",
                                  "link.map: link to other.map", "other.map: FIFO"}));
}

// Sweep reads the Map_*.map files of the folder it is given. A FIFO so
// named is not listed; a link to one is skipped unopened, as a map that
// cannot be read.
TEST_F(OutputPaths, SweepSkipsALinkToAFifoOfAMapsName)
{
    ScratchDir scratch;
    ASSERT_TRUE(QDir().mkdir("atlas"));
    std::filesystem::create_symlink(inputs_.map.toStdString(), "atlas/Map_0k BP.map");
    ASSERT_TRUE(testing::make_path_kind(PathKind::LinkToFifo, "atlas/Map_5k BP.map"));
    ASSERT_TRUE(testing::make_path_kind(PathKind::Fifo, "atlas/Map_6k BP.map"));
    const auto result = cli({"sweep", inputs_.pattern, "atlas", "--json", "out.json"});
    EXPECT_EQ(result.exit_code, 0) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("skipped atlas/Map_5k BP.map: not a regular file (a link to a FIFO, atlas/pipe)\n"))
        << result.err.toStdString();
    EXPECT_TRUE(QFileInfo("out.json").isFile());
}

}  // namespace
}  // namespace orvane
