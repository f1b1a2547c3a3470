// The exit status agrees with the files: a stop that comes once a command's
// outputs are in place is reported as too late and removes nothing (status
// 0); a standard output that cannot be written gives status 3 after every
// file has been written and named on the error stream.
#include "cli/cli_runner.h"
#include "cli/stop_on_signals.h"
#include "cli/sweep_inputs.h"
#include "results/atlas_result_json.h"
#include "support/catalogue_fixture.h"
#include "support/scratch_dir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <streambuf>

namespace orvane {
namespace {

using testing::cli;
using testing::Outcome;
using testing::ScratchDir;

// A standard output on a full disk or a closed pipe: every write fails.
class FailingOutput : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// The inputs every case reads: the sweep's maps and pattern, and a small
// catalogue for atlas.
void write_inputs(const ScratchDir& scratch)
{
    testing::write_sweep_inputs(scratch);
    std::string catalogue;
    for (const int hip : {10, 20, 30, 40}) catalogue += testing::still_star(hip, hip, 10) + "\n";
    testing::write_text_file(scratch.file("hip_main.dat"), catalogue);
}

struct VerbCase {
    const char* name;
    std::vector<std::string> words;
    const char* written;  // a file the command writes, found by its name pattern
    const char* too_late;
};

void PrintTo(const VerbCase& c, std::ostream* os)
{
    *os << c.name;
}

const VerbCase kVerbs[] = {
    {"Atlas",
     {"atlas", "--latitude", "45", "--from", "0", "--to", "1000", "--step", "500", "--magnitude", "4.5", "--neighbours",
      "2", "--out", "maps"},
     "maps/Map_1k BP.map",
     "orvane-cli atlas: the stop came too late: the maps were already written; nothing was removed\n"},
    {"Search",
     {"search", "dipper.ptn", "atlas/Map_0k BP.map"},
     "*-*-*.txt",
     "orvane-cli search: the stop came too late: the result files were already written; nothing was removed\n"},
    {"Sweep",
     {"sweep", "dipper.ptn", "atlas", "--json", "b.json", "--csv", "b.csv"},
     "b.csv",
     "orvane-cli sweep: the stop came too late: the atlas result was already written; nothing was removed\n"},
};

bool written(const VerbCase& c)
{
    const QString pattern = QString::fromUtf8(c.written);
    const QFileInfo where(pattern);
    return !QDir(where.path()).entryList({where.fileName()}, QDir::Files).isEmpty();
}

// atlas spills its maps under the cache folder: one in the scratch folder,
// the test's own one afterwards.
class LateStop : public ::testing::TestWithParam<VerbCase> {
protected:
    void SetUp() override { previous_cache_ = qgetenv("XDG_CACHE_HOME"); }
    void TearDown() override
    {
        if (previous_cache_.isEmpty()) {
            qunsetenv("XDG_CACHE_HOME");
        } else {
            qputenv("XDG_CACHE_HOME", previous_cache_);
        }
    }

private:
    QByteArray previous_cache_;
};

// The signal is raised at the point the outputs are committed: the handler
// is still listening, so the process goes on, keeps the files and says so.
TEST_P(LateStop, IsReportedAsTooLateAndKeepsTheFiles)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        ScratchDir scratch;
        write_inputs(scratch);
        qputenv("XDG_CACHE_HOME", scratch.file("cache").toLocal8Bit());
        cli::StopOnSignals::set_commit_hook([signal] { std::raise(signal); });
        const Outcome outcome = cli(GetParam().words);
        cli::StopOnSignals::set_commit_hook({});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_TRUE(written(GetParam())) << GetParam().written;
        const std::string too_late = GetParam().too_late;
        ASSERT_GE(outcome.err.size(), too_late.size()) << outcome.err;
        EXPECT_EQ(outcome.err.substr(outcome.err.size() - too_late.size()), too_late) << outcome.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Verbs, LateStop, ::testing::ValuesIn(kVerbs),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(NoStop, ACommandNotStoppedSaysNothingOfAStop)
{
    ScratchDir scratch;
    write_inputs(scratch);
    const Outcome outcome = cli(kVerbs[2].words);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "b.json\nb.csv\n");
}

// The files are written and named first; the status then says that only
// standard output failed.
TEST(FullStandardOutput, TheFilesAreWrittenAndNamedAndTheStatusIsThree)
{
    struct OutputCase {
        std::vector<std::string> words;
        std::function<std::string()> named;  // the files named on the error stream, once written
    };
    const OutputCase cases[] = {
        {kVerbs[2].words,
         [] {
             EXPECT_EQ(read_atlas_result_file("b.json").epochs.size(), 2u) << "complete";
             return std::string("b.json\nb.csv\norvane-cli sweep");
         }},
        {kVerbs[1].words,
         [] { return QDir().entryList({"*-*-*.txt"}, QDir::Files).value(0).toStdString() + "\norvane-cli search"; }},
        {{"dump", "dipper.ptn"}, [] { return std::string("orvane-cli dump"); }},
    };
    for (const OutputCase& c : cases) {
        ScratchDir scratch;
        write_inputs(scratch);
        FailingOutput full;
        const Outcome outcome = cli(c.words, &full);
        EXPECT_EQ(outcome.status, 3) << c.words[0];
        EXPECT_EQ(outcome.err,
                  c.named() + ": cannot write to standard output; every file named above was written in full\n");
    }
}

}  // namespace
}  // namespace orvane
