#include "common/save_file.h"
#include "common/error.h"
#include "common/write_all.h"
#include "support/file_size_limit.h"
#include "support/scratch_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace orvane {
namespace {

using testing::ScratchDir;

const QByteArray kKilobyte(1024, 'x');

TEST(WriteAll, GivesTheSystemsReasonForAFullDevice)
{
    QFile full("/dev/full");
    ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    EXPECT_FALSE(write_all(full, "a line\n"));
    EXPECT_EQ(full.errorString(), QString("No space left on device"));
}

struct CutWriter {
    const char* name;
    std::function<bool(QIODevice&)> write;
};

void PrintTo(const CutWriter& writer, std::ostream* os)
{
    *os << writer.name;
}

class SaveFileOnAFullDisk : public ::testing::TestWithParam<CutWriter> {};

// The write is cut in the middle: the message names the file and the
// system's reason, and the earlier file is left as it was.
TEST_P(SaveFileOnAFullDisk, ReportsTheReasonAndKeepsTheEarlierFile)
{
    ScratchDir scratch;
    testing::write_text_file("kept.map", "earlier\n");
    const std::string message =
        testing::error_under_file_size_limit(100, [] { save_file_atomically("kept.map", GetParam().write); });
    EXPECT_EQ(message, "kept.map: cannot write: File too large");
    EXPECT_EQ(testing::read_whole_file("kept.map"), QByteArray("earlier\n"));
    EXPECT_EQ(QDir().entryList(QDir::Files), QStringList{"kept.map"}) << "no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveFileOnAFullDisk,
    ::testing::Values(
        // One small block, as a pattern file is written.
        CutWriter{"OneBlock", [](QIODevice& out) { return out.write(kKilobyte) == kKilobyte.size(); }},
        // Many pieces whose results are not looked at, as QCborStreamWriter writes.
        CutWriter{"UncheckedPieces",
                  [](QIODevice& out) {
                      for (int i = 0; i < 64; ++i) out.write(kKilobyte.left(16));
                      return true;
                  }},
        // A block larger than Qt's write buffer.
        CutWriter{"LargeBlock", [](QIODevice& out) { return out.write(QByteArray(1 << 20, 'y')) == (1 << 20); }}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(SaveFile, WritesTheWholeFileWhenThereIsRoom)
{
    ScratchDir scratch;
    const std::string message = testing::error_under_file_size_limit(4096, [] {
        save_file_atomically("new.ptn", [](QIODevice& out) { return out.write(kKilobyte) == kKilobyte.size(); });
    });
    EXPECT_EQ(message, "no error");
    EXPECT_EQ(testing::read_whole_file("new.ptn"), kKilobyte);
}

// A stop asked for in the middle of one large write (a map file of
// hundreds of megabytes is written by one call) ends it at the next piece:
// Cancelled, no temporary file, the earlier file untouched.
TEST(SaveFile, AStopEndsALargeWriteAtItsNextPieceAndKeepsTheEarlierFile)
{
    ScratchDir scratch;
    save_file_atomically("map.bin", [](QIODevice& out) { return out.write(kKilobyte) == kKilobyte.size(); });
    int asked = 0;
    const auto stop_at_third_piece = [&asked] { return ++asked >= 3; };
    EXPECT_THROW(save_file_atomically(
                     "map.bin", [](QIODevice& out) { return out.write(QByteArray(40 << 20, 'y')) == (40 << 20); },
                     stop_at_third_piece),
                 Cancelled);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(testing::read_whole_file("map.bin"), kKilobyte);
    EXPECT_EQ(QDir(".").entryList(QDir::Files | QDir::Hidden), QStringList{"map.bin"});

    asked = -100;  // never stops
    save_file_atomically(
        "map.bin", [](QIODevice& out) { return out.write(QByteArray(10 << 20, 'z')) == (10 << 20); },
        stop_at_third_piece);
    EXPECT_EQ(testing::read_whole_file("map.bin"), QByteArray(10 << 20, 'z'));
}

}  // namespace
}  // namespace orvane
