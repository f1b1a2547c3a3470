// orvane-cli render as a user runs it: a real map built by the atlas verb,
// the shipped example searched with it, then views drawn from the result
// file. Every step is a separate process started as a batch job would be,
// without XDG_RUNTIME_DIR.
#include "support/png_bytes.h"
#include "support/run_process.h"
#include "support/scratch_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcessEnvironment>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>

namespace orvane {
namespace {

using testing::read_whole_file;
using testing::ScratchDir;

testing::ProcessResult cli(const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("XDG_RUNTIME_DIR");
    return testing::run_process(ORVANE_CLI_PATH, arguments, environment);
}

// The files of a search, relative to the working directory.
struct Searched {
    QString map;     // as the search was given it: maps/<name>.map
    QString result;  // the sidecar: <date>.json
};

// The present sky at latitude 45 down to magnitude 4.5 in maps/, and the
// example pattern searched with it in the working directory.
class RenderTheExample : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto atlas = cli({"atlas", "--latitude", "45", "--from", "0", "--to", "0", "--step", "500", "--magnitude",
                                "4.5", "--neighbours", "100", "--catalogue", ORVANE_CATALOGUE_PATH, "--out", "maps"});
        ASSERT_EQ(atlas.exit_code, 0) << atlas.err.toStdString();
        const QStringList maps = QDir("maps").entryList({"*.map"}, QDir::Files);
        ASSERT_EQ(maps.size(), 1);
        searched_.map = "maps/" + maps.front();

        const auto search =
            cli({"search", ORVANE_SOURCE_DIR "/examples/big-dipper.ptn", searched_.map, "--ang-dev", "1"});
        ASSERT_EQ(search.exit_code, 0) << search.err.toStdString();
        // The search names its text result on the error stream; the sidecar
        // has the same name.
        const QString text = QString::fromUtf8(search.err).trimmed();
        ASSERT_TRUE(text.endsWith(".txt")) << text.toStdString();
        searched_.result = text.chopped(4) + ".json";
        ASSERT_TRUE(QFileInfo::exists(searched_.result));
    }

    ScratchDir scratch_;
    Searched searched_;
};

struct DrawCase {
    const char* name;
    QStringList options;  // after the result file
    QString out;
    QSize size;  // asked for with --size; empty: the scene's own
};

void PrintTo(const DrawCase& c, std::ostream* os)
{
    *os << c.name;
}

// The file is a PNG of the requested size, or any size when none was asked.
void expect_png(const QString& path, QSize size)
{
    EXPECT_TRUE(read_whole_file(path).startsWith(testing::png_signature()));
    QImageReader reader(path, "png");
    const QSize read = reader.read().size();
    EXPECT_FALSE(read.isEmpty()) << reader.errorString().toStdString();
    if (!size.isEmpty()) {
        EXPECT_EQ(read, size);
    }
}

// The file is an SVG document whose view box is the requested size.
void expect_svg(const QString& path, QSize size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    ASSERT_TRUE(xml.readNextStartElement()) << xml.errorString().toStdString();
    EXPECT_EQ(xml.name(), QLatin1String("svg"));
    const QString view_box = xml.attributes().value("viewBox").toString();
    if (size.isEmpty()) {
        EXPECT_FALSE(view_box.isEmpty());
    } else {
        EXPECT_EQ(view_box, QString("0 0 %1 %2").arg(size.width()).arg(size.height()));
    }
}

class DrawsAView : public RenderTheExample, public ::testing::WithParamInterface<DrawCase> {};

// A successful render writes its file and not a word on the error stream.
TEST_P(DrawsAView, WritesTheFileQuietly)
{
    const DrawCase& c = GetParam();
    const auto rendered = cli(QStringList{"render", searched_.result} + c.options + QStringList{"--out", c.out});
    EXPECT_EQ(rendered.exit_code, 0);
    EXPECT_EQ(rendered.err.toStdString(), "");
    ASSERT_TRUE(QFileInfo::exists(c.out));
    if (c.out.endsWith(".svg")) {
        expect_svg(c.out, c.size);
    } else {
        expect_png(c.out, c.size);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrawsAView,
    ::testing::Values(DrawCase{"ImageOfTheBest", {"--view", "image"}, "image.png", {}},
                      DrawCase{"SkyOfTheBest", {"--view", "sky"}, "sky.svg", {}},
                      DrawCase{"ImageOfTheThirdVerified",
                               {"--view", "image", "--ranking", "verified", "--candidate", "3"},
                               "verified.png",
                               {}},
                      DrawCase{"SkyOfTheSecondByAngle",
                               {"--view", "sky", "--ranking", "angle", "--candidate", "2"},
                               "second.png",
                               {}},
                      DrawCase{"ImageAtASize", {"--view", "image", "--size", "800x600"}, "sized.png", QSize(800, 600)},
                      DrawCase{"SkyOfTheSecondByAngleAtASize",
                               {"--view", "sky", "--ranking", "angle", "--candidate", "2", "--size", "800x600"},
                               "sized.svg",
                               QSize(800, 600)}),
    [](const auto& test) { return std::string(test.param.name); });

struct SpoilCase {
    const char* name;
    std::function<void(const Searched&)> spoil;
    std::function<QString(const Searched&)> named;  // the file the message starts with
    std::function<QString(const Searched&)> says;   // what the message says of it
};

void PrintTo(const SpoilCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusesASpoiltResult : public RenderTheExample, public ::testing::WithParamInterface<SpoilCase> {};

// An input gone bad since the search: status 1, one line naming the file
// at fault, and nothing written.
TEST_P(RefusesASpoiltResult, NamingTheFileAndWritingNothing)
{
    GetParam().spoil(searched_);
    const QStringList before = QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const auto rendered = cli({"render", searched_.result, "--view", "image", "--out", "view.png"});
    EXPECT_EQ(rendered.exit_code, 1);
    const QString err = QString::fromUtf8(rendered.err);
    EXPECT_TRUE(err.startsWith(GetParam().named(searched_) + ": ")) << err.toStdString();
    EXPECT_TRUE(err.contains(GetParam().says(searched_))) << err.toStdString();
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_EQ(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_FALSE(QFileInfo::exists("view.png"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusesASpoiltResult,
    ::testing::Values(
        SpoilCase{"MapChanged",
                  [](const Searched& s) {
                      QFile map(s.map);
                      ASSERT_TRUE(map.open(QIODevice::Append));
                      map.write("x", 1);
                  },
                  [](const Searched& s) { return s.map; },
                  [](const Searched&) { return QString("changed since the search"); }},
        SpoilCase{"MapMoved", [](const Searched&) { ASSERT_TRUE(QDir().rename("maps", "moved")); },
                  [](const Searched& s) { return s.result; },
                  [](const Searched& s) { return "the map file is missing: " + QDir().absoluteFilePath(s.map); }},
        SpoilCase{"SidecarTruncated",
                  [](const Searched& s) { ASSERT_TRUE(QFile::resize(s.result, QFileInfo(s.result).size() / 2)); },
                  [](const Searched& s) { return s.result; }, [](const Searched&) { return QString("not JSON"); }}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace orvane
