// The README's run of a chance test spread with GNU parallel, as a user
// types it: three shards of orvane-cli trials run by parallel, merged by
// sweep --chance-from, give the chance_test that sweep --chance writes.
#include "cli/sweep_inputs.h"
#include "support/run_process.h"
#include "support/scratch_dir.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace orvane {
namespace {

QJsonObject chance_test_object(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object().value("chance_test").toObject();
}

TEST(ParallelShards, TheReadmesGnuParallelRunIsTheUnshardedTest)
{
    testing::ScratchDir scratch;
    testing::write_sweep_inputs(scratch);
    const QString cli = QStringLiteral(ORVANE_CLI_PATH);
    const testing::ProcessResult shards =
        testing::run_process("parallel", {cli, "trials", "dipper.ptn", "atlas", "--trials", "6", "--seed", "5",
                                          "--shard", "{}/3", "--out", "part{}.json", ":::", "0", "1", "2"});
    ASSERT_EQ(shards.exit_code, 0) << shards.err.toStdString();
    const testing::ProcessResult merged = testing::run_process(
        cli, {"sweep", "dipper.ptn", "atlas", "--json", "merged.json", "--csv", "merged.csv", "--chance-from",
              "part0.json", "--chance-from", "part1.json", "--chance-from", "part2.json"});
    ASSERT_EQ(merged.exit_code, 0) << merged.err.toStdString();
    const testing::ProcessResult whole = testing::run_process(
        cli,
        {"sweep", "dipper.ptn", "atlas", "--json", "whole.json", "--csv", "whole.csv", "--chance", "6", "--seed", "5"});
    ASSERT_EQ(whole.exit_code, 0) << whole.err.toStdString();
    const QJsonObject expected = chance_test_object("whole.json");
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(chance_test_object("merged.json"), expected);
    EXPECT_EQ(merged.out, whole.out);
}

}  // namespace
}  // namespace orvane
