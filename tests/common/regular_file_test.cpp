#include "common/regular_file.h"
#include "common/error.h"
#include "common/save_file.h"
#include "support/path_kinds.h"
#include "support/scratch_dir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace orvane {
namespace {

using testing::PathKind;
using testing::PathKindCase;
using testing::ScratchDir;

class WhatIsAtAPath : public ::testing::TestWithParam<PathKindCase> {};

TEST_P(WhatIsAtAPath, NamesWhatAWriterMustRefuse)
{
    ScratchDir scratch;
    ASSERT_TRUE(QDir().mkdir("o"));
    ASSERT_TRUE(testing::make_path_kind(GetParam().kind, "o/out.png"));
    const std::string refused = testing::refused_as(GetParam().kind, "o/");
    EXPECT_EQ(non_regular_kind("o/out.png"), refused.empty() ? std::nullopt : std::optional(refused));
}

INSTANTIATE_TEST_SUITE_P(Cases, WhatIsAtAPath, ::testing::ValuesIn(testing::kPathKinds),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(WhatIsAtAPath, NothingOrARegularFileIsFree)
{
    ScratchDir scratch;
    testing::write_text_file("plain.txt", "text");
    EXPECT_EQ(non_regular_kind("plain.txt"), std::nullopt);
    EXPECT_EQ(non_regular_kind("absent.txt"), std::nullopt);
    EXPECT_EQ(non_regular_kind("absent/deeper.txt"), std::nullopt);
}

TEST(WhatIsAtAPath, ALinkIsFollowedToTheEndOfItsChain)
{
    ScratchDir scratch;
    ASSERT_TRUE(QDir().mkpath("o/sub"));
    std::filesystem::create_symlink("sub", "o/to-folder");
    std::filesystem::create_symlink("to-folder", "o/to-link");
    std::filesystem::create_symlink(scratch.file("o/loop").toStdString(), "o/loop");
    EXPECT_EQ(non_regular_kind("o/to-link"), std::optional<std::string>("a link to a directory, o/sub"));
    EXPECT_EQ(final_link_target("o/to-link"), QString("o/sub"));
    EXPECT_EQ(final_link_target("o/sub"), QString("o/sub"));
    EXPECT_EQ(non_regular_kind("o/loop"), std::optional<std::string>("a loop of links"));
}

// Devices are only looked at, never opened: the tests run as root.
TEST(WhatIsAtAPath, ADeviceOrALinkToOneIsNamed)
{
    ScratchDir scratch;
    std::filesystem::create_symlink("/dev/null", "null.svg");
    EXPECT_EQ(non_regular_kind("/dev/null"), std::optional<std::string>("a character device"));
    EXPECT_EQ(non_regular_kind("/dev/full"), std::optional<std::string>("a character device"));
    EXPECT_EQ(non_regular_kind("null.svg"), std::optional<std::string>("a link to a character device, /dev/null"));
    try {
        refuse_non_regular_file("null.svg");
        FAIL() << "a link to /dev/null was not refused";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "null.svg: not a regular file (a link to a character device, /dev/null)");
    }
}

TEST(WhatIsAtAPath, TheMessageNamesTheFileAsTheCallerCallsIt)
{
    ScratchDir scratch;
    ASSERT_TRUE(testing::make_path_kind(PathKind::Fifo, "debug.txt"));
    try {
        refuse_non_regular_file(scratch.file("debug.txt"), "debug.txt");
        FAIL() << "a FIFO was not refused";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "debug.txt: not a regular file (a FIFO)");
    }
    EXPECT_NO_THROW(refuse_non_regular_file("absent.txt", "absent.txt"));
}

class SaveFileOver : public ::testing::TestWithParam<PathKindCase> {};

// Only a regular file is replaced, through a link to one too (the link
// stays); anything else is refused and left as it was, with no temporary
// file beside it. A regression cannot block here: QSaveFile never opens
// what is at the path, it renames over it.
TEST_P(SaveFileOver, ReplacesOnlyARegularFile)
{
    ScratchDir scratch;
    ASSERT_TRUE(QDir().mkdir("o"));
    ASSERT_TRUE(testing::make_path_kind(GetParam().kind, "o/out.png"));
    const auto before = testing::folder_state("o");
    const std::string refused = testing::refused_as(GetParam().kind, "o/");
    const QByteArray bytes = "new bytes\n";
    const auto save = [&] { save_file_atomically("o/out.png", [&](QIODevice& out) { return out.write(bytes) > 0; }); };
    if (refused.empty()) {
        save();
        EXPECT_TRUE(QFileInfo("o/out.png").isSymLink());
        EXPECT_EQ(testing::read_whole_file("o/target"), bytes);
        EXPECT_EQ(QDir("o").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                  QStringList({"out.png", "target"}));
        return;
    }
    try {
        save();
        FAIL() << "not refused";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), "o/out.png: not a regular file (" + refused + ")");
    }
    EXPECT_EQ(testing::folder_state("o"), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveFileOver, ::testing::ValuesIn(testing::kPathKinds),
                         [](const auto& test) { return std::string(test.param.name); });

// What appears at the path while the file is written is refused at the
// rename, and the temporary file goes.
TEST(SaveFileOver, AFifoMadeDuringTheWriteIsRefusedAtTheRename)
{
    ScratchDir scratch;
    const auto make_fifo_meanwhile = [](QIODevice& out) {
        EXPECT_TRUE(testing::make_path_kind(PathKind::Fifo, "late.png"));
        return out.write("bytes") == 5;
    };
    EXPECT_THROW(save_file_atomically("late.png", make_fifo_meanwhile), Error);
    EXPECT_EQ(testing::folder_state("."), std::vector<std::string>{"late.png: FIFO"});
}

}  // namespace
}  // namespace orvane
