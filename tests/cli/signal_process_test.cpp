// orvane-cli atlas, search, sweep and trials run as processes whose error stream is a
// terminal: they draw their progress line there, and Ctrl-C (SIGINT) sent
// once the line shows that the work has begun stops them with status 130
// and no file written. With a pipe instead of a terminal they stay silent.
#include "support/run_process.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

namespace orvane {
namespace {

using testing::ScratchDir;

// orvane-cli with its error stream on a pseudo-terminal, standard output
// thrown away; with `interrupt_ignored`, started with SIGINT ignored, as a
// shell starts a job in the background of a script.
class TerminalProcess {
public:
    explicit TerminalProcess(const std::vector<std::string>& arguments, bool interrupt_ignored = false)
    {
        int slave = -1;
        if (::openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) return;
        std::vector<char*> argv{const_cast<char*>(ORVANE_CLI_PATH)};
        for (const std::string& word : arguments) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(slave, STDERR_FILENO);
            ::close(master_);
            ::close(slave);
            if (interrupt_ignored) ::signal(SIGINT, SIG_IGN);
            ::execv(ORVANE_CLI_PATH, argv.data());
            ::_exit(127);
        }
        ::close(slave);
    }
    ~TerminalProcess()
    {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Reads the terminal until `text` has appeared (true) or the process
    // has closed it or a minute has passed (false).
    bool wait_for(const std::string& text)
    {
        while (shown_.find(text) == std::string::npos) {
            pollfd ready{master_, POLLIN, 0};
            if (::poll(&ready, 1, 60000) <= 0) return false;
            char buffer[4096];
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got <= 0) return false;
            shown_.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }

    // Sends `signal`, then reads the terminal until the process ends; its
    // exit status, or -1 when a signal ended it.
    int interrupt_and_wait(int signal)
    {
        ::kill(pid_, signal);
        wait_for("\x01never shown");  // drains the terminal until it closes
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::string& shown() const { return shown_; }

private:
    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::string shown_;
};

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

TEST(CliSignal, CtrlCStopsASeriesWithStatus130AndNoFiles)
{
    ScratchDir scratch;
    qputenv("XDG_CACHE_HOME", scratch.file("cache").toLocal8Bit());
    TerminalProcess process({"atlas", "--latitude", "0", "--from", "0", "--to", "60000", "--step", "500", "--magnitude",
                             "6.5", "--neighbours", "100", "--catalogue", ORVANE_CATALOGUE_PATH, "--out", "maps"});
    ASSERT_TRUE(process.started());
    ASSERT_TRUE(process.wait_for("maps built, then written: ")) << process.shown();
    EXPECT_EQ(process.interrupt_and_wait(SIGINT), 130) << process.shown();
    EXPECT_EQ(process.shown().find("built map_"), std::string::npos) << "a terminal gets the line, not the log";
    EXPECT_FALSE(QFileInfo::exists("maps"));
    for (const QString& folder : entries(scratch.file("cache"))) {
        EXPECT_EQ(entries(scratch.file("cache/" + folder + "/spill")), QStringList()) << folder.toStdString();
    }
}

// SIGINT ignored at the start stays ignored: after it the series still
// goes on (a heard SIGINT stops it at the next map, long before a tenth of
// the work), until SIGTERM stops it.
TEST(CliSignal, AnInheritedIgnoredCtrlCIsKeptIgnored)
{
    ScratchDir scratch;
    qputenv("XDG_CACHE_HOME", scratch.file("cache").toLocal8Bit());
    TerminalProcess process({"atlas", "--latitude", "0", "--from", "0", "--to", "60000", "--step", "500", "--magnitude",
                             "6.5", "--neighbours", "100", "--catalogue", ORVANE_CATALOGUE_PATH, "--out", "maps"},
                            true);
    ASSERT_TRUE(process.started());
    ASSERT_TRUE(process.wait_for("maps built, then written: ")) << process.shown();
    ASSERT_EQ(::kill(process.pid(), SIGINT), 0);
    EXPECT_TRUE(process.wait_for("(10%)")) << process.shown();
    EXPECT_EQ(process.interrupt_and_wait(SIGTERM), 128 + SIGTERM) << process.shown();
    EXPECT_FALSE(QFileInfo::exists("maps"));
}

// A map big enough that the search is still at its masters when Ctrl-C
// arrives: the first line drawn comes at a tenth of a percent, and the
// whole search takes seconds, even on a busy machine.
TEST(CliSignal, CtrlCStopsASearchWithStatus130AndNoFiles)
{
    ScratchDir scratch;
    QDir().mkdir("in");
    const auto built = testing::run_process(
        ORVANE_CLI_PATH, {"atlas", "--latitude", "45", "--from", "0", "--to", "0", "--step", "0", "--magnitude", "6.5",
                          "--neighbours", "300", "--catalogue", ORVANE_CATALOGUE_PATH, "--out", "in"});
    ASSERT_EQ(built.exit_code, 0) << built.err.toStdString();
    const auto pattern = testing::run_process(
        ORVANE_CLI_PATH, {"pattern", "in/p.ptn", "100,100", "300,140", "180,400", "420,380", "250,250", "60,330"});
    ASSERT_EQ(pattern.exit_code, 0) << pattern.err.toStdString();

    for (const bool debug : {false, true}) {
        std::vector<std::string> arguments{"search", "in/p.ptn", "in/Map_0k BP.map"};
        if (debug) arguments.push_back("--debug");
        TerminalProcess process(arguments);
        ASSERT_TRUE(process.started());
        ASSERT_TRUE(process.wait_for("searching: ")) << process.shown();
        EXPECT_EQ(process.interrupt_and_wait(SIGINT), 130) << process.shown();
        EXPECT_NE(process.shown().find("the search was stopped"), std::string::npos) << process.shown();
        EXPECT_EQ(entries("."), QStringList{"in"}) << "debug " << debug;
    }
}

// Maps at magnitude 6.5 take long enough to search that Ctrl-C arrives
// while the sweep is at its first map.
TEST(CliSignal, CtrlCStopsASweepWithStatus130AndNoFiles)
{
    ScratchDir scratch;
    QDir().mkdir("in");
    const auto built = testing::run_process(
        ORVANE_CLI_PATH, {"atlas", "--latitude", "45", "--from", "0", "--to", "2000", "--step", "1000", "--magnitude",
                          "6.5", "--neighbours", "100", "--catalogue", ORVANE_CATALOGUE_PATH, "--out", "in/atlas"});
    ASSERT_EQ(built.exit_code, 0) << built.err.toStdString();
    const auto pattern = testing::run_process(
        ORVANE_CLI_PATH, {"pattern", "in/p.ptn", "100,100", "300,140", "180,400", "420,380", "250,250", "60,330"});
    ASSERT_EQ(pattern.exit_code, 0) << pattern.err.toStdString();

    TerminalProcess process({"sweep", "in/p.ptn", "in/atlas"});
    ASSERT_TRUE(process.started());
    ASSERT_TRUE(process.wait_for("maps searched: ")) << process.shown();
    EXPECT_EQ(process.interrupt_and_wait(SIGINT), 130) << process.shown();
    EXPECT_NE(process.shown().find("stopped; nothing was written"), std::string::npos) << process.shown();
    EXPECT_EQ(entries("."), QStringList{"in"});
}

// Trials of a six-marker pattern on a magnitude 6.5 map take long enough
// that Ctrl-C arrives while they run: no part file is written.
TEST(CliSignal, CtrlCStopsTrialsWithStatus130AndNoPartFile)
{
    ScratchDir scratch;
    QDir().mkdir("in");
    const auto built = testing::run_process(
        ORVANE_CLI_PATH, {"atlas", "--latitude", "45", "--from", "0", "--to", "0", "--step", "0", "--magnitude", "6.5",
                          "--neighbours", "100", "--catalogue", ORVANE_CATALOGUE_PATH, "--out", "in"});
    ASSERT_EQ(built.exit_code, 0) << built.err.toStdString();
    const auto pattern = testing::run_process(
        ORVANE_CLI_PATH, {"pattern", "in/p.ptn", "100,100", "300,140", "180,400", "420,380", "250,250", "60,330"});
    ASSERT_EQ(pattern.exit_code, 0) << pattern.err.toStdString();

    TerminalProcess process(
        {"trials", "in/p.ptn", "in/Map_0k BP.map", "--trials", "100000", "--shard", "0/1", "--out", "part.json"});
    ASSERT_TRUE(process.started());
    ASSERT_TRUE(process.wait_for("trials: ")) << process.shown();
    EXPECT_EQ(process.interrupt_and_wait(SIGINT), 130) << process.shown();
    EXPECT_NE(process.shown().find("the trials were stopped; nothing was written"), std::string::npos)
        << process.shown();
    EXPECT_EQ(entries("."), QStringList{"in"});
}

// Without a terminal the search writes what it always wrote on its error
// stream: the result file's name, nothing else.
TEST(CliSignal, WithoutATerminalThereIsNoProgressLine)
{
    ScratchDir scratch;
    QDir().mkdir("in");
    ASSERT_EQ(testing::run_process(ORVANE_CLI_PATH, {"atlas", "--latitude", "45", "--from", "0", "--to", "0", "--step",
                                                     "0", "--magnitude", "4.5", "--neighbours", "20", "--catalogue",
                                                     ORVANE_CATALOGUE_PATH, "--out", "in"})
                  .exit_code,
              0);
    ASSERT_EQ(testing::run_process(ORVANE_CLI_PATH, {"pattern", "in/p.ptn", "100,100", "300,140", "180,400"}).exit_code,
              0);
    const auto result = testing::run_process(ORVANE_CLI_PATH, {"search", "in/p.ptn", "in/Map_0k BP.map"});
    ASSERT_EQ(result.exit_code, 0) << result.err.toStdString();
    const QString name = QDir(".").entryList({"*.txt"}, QDir::Files).value(0);
    EXPECT_EQ(result.err, (name + "\n").toUtf8());
}

}  // namespace
}  // namespace orvane
