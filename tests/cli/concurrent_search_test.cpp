#include "pattern/pattern_file.h"
#include "results/sidecar_json.h"
#include "support/scratch_dir.h"
#include "support/small_sky.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace orvane {
namespace {

using testing::read_whole_file;
using testing::ScratchDir;

// A small map and a pattern of three of its stars, written into the
// working directory.
void write_square_inputs()
{
    testing::write_small_sky_map("sky.map");
    PatternFile pattern;
    pattern.marker_list = number_markers({{400, 400}, {400, 300}, {300, 400}});
    write_pattern_file(pattern, "square.ptn");
}

// Searches started together in one folder each write a result file of
// their own, complete, and each reports its own name; the sidecar of that
// name is its own too (each search reads a pattern file of its own name).
TEST(ConcurrentSearches, EachWritesAWholeResultFileOfItsOwn)
{
    constexpr int kSearches = 20;
    ScratchDir scratch;
    write_square_inputs();
    QDir().mkdir("alone");
    QProcess lone;
    lone.setWorkingDirectory("alone");
    lone.start(ORVANE_CLI_PATH, {"search", "../square.ptn", "../sky.map"});
    ASSERT_TRUE(lone.waitForFinished(60000));
    ASSERT_EQ(lone.exitCode(), 0) << lone.readAllStandardError().toStdString();
    const QByteArray expected = read_whole_file("alone/" + QString::fromUtf8(lone.readAllStandardError()).trimmed());
    ASSERT_TRUE(expected.startsWith("----------Sorted by distance-deviation----------\n{'Matches': "))
        << expected.toStdString();

    std::vector<std::unique_ptr<QProcess>> searches;
    for (int i = 0; i < kSearches; ++i) {
        searches.push_back(std::make_unique<QProcess>());
        const QString pattern = QString("square_%1.ptn").arg(i);
        ASSERT_TRUE(QFile::copy("square.ptn", pattern));
        searches.back()->start(ORVANE_CLI_PATH, {"search", pattern, "sky.map"});
    }
    std::set<QString> names;
    for (int i = 0; i < kSearches; ++i) {
        const auto& search = searches[std::size_t(i)];
        ASSERT_TRUE(search->waitForFinished(60000));
        ASSERT_EQ(search->exitStatus(), QProcess::NormalExit);
        const QString name = QString::fromUtf8(search->readAllStandardError()).trimmed();
        EXPECT_EQ(search->exitCode(), 0) << name.toStdString();
        names.insert(name);
        EXPECT_EQ(read_whole_file(name), expected) << name.toStdString();
        const ResultSidecar sidecar = read_sidecar_file(QString(name).replace(".txt", ".json"));
        EXPECT_EQ(sidecar.pattern.file.path, "square_" + std::to_string(i) + ".ptn") << name.toStdString();
    }
    EXPECT_EQ(names.size(), std::size_t(kSearches));
    EXPECT_EQ(QDir().entryList({"*.txt"}, QDir::Files).size(), kSearches);
    EXPECT_EQ(QDir().entryList({"*.json"}, QDir::Files).size(), kSearches);
}

}  // namespace
}  // namespace orvane
