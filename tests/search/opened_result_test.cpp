/*
 * Runs a real search in a scratch folder, then opens the saved sidecar with open_result() and
 * compares what comes back with what the search held in memory. search_in() has to come first: it
 * writes the map and the pattern, records their SHA-256 digests and leaves the sidecar to be
 * opened. One test takes the undamaged result, also after its folder was renamed. The
 * parameterised test spoils one file per case between saving and opening, and expects an Error
 * whose whole text matches.
 */
#include "search/opened_result.h"
#include "common/error.h"
#include "pattern/pattern_file.h"
#include "search/astrolabe.h"
#include "starmap/map_file.h"
#include "support/scratch_dir.h"
#include "support/small_sky.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace orvane {
namespace {

using testing::read_whole_file;
using testing::ScratchDir;
using testing::write_text_file;

// The one yellow pixel lies off centre, so a flipped or mirrored copy compares unequal, which a
// plain fill would not show.
QImage painted_image()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    image.setPixel(10, 10, qRgb(255, 255, 0));
    return image;
}

// Only the x of the third marker varies: 300 gives the pattern that is searched, 301 a file that
// is still a valid pattern but has another digest.
void write_square_pattern(const QString& path, int corner)
{
    PatternFile pattern;
    pattern.marker_list = number_markers({{400, 400}, {400, 300}, {corner, 400}});
    pattern.image = painted_image();
    write_pattern_file(pattern, path);
}

// A search as orvane-cli runs it in the folder `run`: the pattern and the
// map read from there and named as given, relative to it.
struct SavedSearch {
    QString folder;
    QString sidecar_path;
    // Taken from the search object after calculate(), not read back from the file, so it can serve
    // as the expected value.
    ResultSidecar sidecar;
};

// The inputs are recorded by relative names while the returned folder and sidecar path are
// absolute, so a test can reach the files directly and still check that the sidecar finds them
// from its own place.
SavedSearch search_in(const QString& folder)
{
    QDir().mkpath(folder);
    const QDir dir(folder);
    testing::write_small_sky_map(dir.filePath("sky.map"));
    write_square_pattern(dir.filePath("square.ptn"), 300);
    AstrolabeOptions options{.working_dir = dir.absolutePath(), .date = QDate(2024, 5, 17)};
    // The reader fills in the digest through the pointer; both digests must be in the options
    // before the Astrolabe is built from them.
    const PatternFile pattern = read_pattern_file(dir.filePath("square.ptn"), &options.inputs.pattern.sha256);
    options.inputs.pattern.path = "square.ptn";
    options.inputs.image = ImageSize{pattern.image->width(), pattern.image->height()};
    auto map = std::make_shared<const Map>(read_map_file(dir.filePath("sky.map"), &options.inputs.map.sha256));
    options.inputs.map.path = "sky.map";
    std::ostringstream echo;
    // The stream is declared before the search, so it outlives the object that writes to it.
    options.echo = &echo;
    Astrolabe search(*pattern.marker_list, std::move(map), 3.9, 0.4, false, options);
    search.calculate_marker_distances();
    search.calculate_marker_bearings();
    search.calculate();
    return {dir.absolutePath(), dir.absoluteFilePath(QString::fromStdString(search.sidecar_filename)), *search.sidecar};
}

TEST(OpenResult, ReadsTheSidecarAndTheFilesOfTheSearch)
{
    ScratchDir scratch;
    const SavedSearch saved = search_in("run");
    // Two empty rankings would compare equal and prove little, so the search must have found
    // something.
    ASSERT_FALSE(saved.sidecar.by_distance.empty());
    // A SHA-256 is 32 bytes, hence 64 hex digits.
    ASSERT_EQ(saved.sidecar.map.file.sha256.size(), 64u);

    const OpenedResult opened = open_result(saved.sidecar_path);
    EXPECT_EQ(opened.sidecar_path, saved.sidecar_path);
    EXPECT_EQ(opened.sidecar, saved.sidecar);
    ASSERT_TRUE(opened.image.has_value());
    // QImage equality also compares the pixel format, so the loaded image is first brought to the
    // format of the painted one.
    EXPECT_EQ(opened.image->convertToFormat(QImage::Format_RGB32), painted_image());
    ASSERT_TRUE(opened.map);
    EXPECT_TRUE(*opened.map == read_map_file("run/sky.map"));

    // The folder moved as a whole: relative paths still lead to the inputs.
    ASSERT_TRUE(QDir().rename("run", "moved"));
    // The file name comes from the date that search_in() fixes in the options.
    const OpenedResult moved = open_result(QDir("moved").absoluteFilePath("2024-05-17.json"));
    EXPECT_EQ(moved.sidecar, saved.sidecar);
}

// The message is a function because the expected text may contain the scratch folder's path, known
// only once the search has run.
struct DamageCase {
    const char* name;
    std::function<void(const SavedSearch&)> damage;
    std::function<std::string(const SavedSearch&)> message;
};

// GoogleTest finds this by argument lookup; without it a failing case would be printed as raw
// bytes.
void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string in(const SavedSearch& saved, const char* file)
{
    return QDir(saved.folder).filePath(file).toStdString();
}

class DamagedResult : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedResult, IsRefusedWithTheFileAtFault)
{
    ScratchDir scratch;
    const SavedSearch saved = search_in("run");
    GetParam().damage(saved);
    try {
        open_result(saved.sidecar_path);
        ADD_FAILURE() << "opened";
    } catch (const Error& error) {
        EXPECT_EQ(error.what(), GetParam().message(saved));
    }
}

void edit_sidecar(const SavedSearch& saved, const std::function<void(QByteArray&)>& edit)
{
    QByteArray text = read_whole_file(saved.sidecar_path);
    edit(text);
    QFile::remove(saved.sidecar_path);
    write_text_file(saved.sidecar_path, text.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedResult,
    ::testing::Values(
        DamageCase{"MapMissing", [](const SavedSearch& s) { QFile::remove(in(s, "sky.map").c_str()); },
                   [](const SavedSearch& s) {
                       // A missing input is reported under the sidecar's path, a changed one under
                       // the name recorded in the sidecar.
                       return s.sidecar_path.toStdString() + ": the map file is missing: " + in(s, "sky.map");
                   }},
        DamageCase{"PatternMissing", [](const SavedSearch& s) { QFile::remove(in(s, "square.ptn").c_str()); },
                   [](const SavedSearch& s) {
                       return s.sidecar_path.toStdString() + ": the pattern file is missing: " + in(s, "square.ptn");
                   }},
        DamageCase{
            "MapChanged",
            [](const SavedSearch& s) {
                // The result is still a readable map, so only the digest gives the change away and
                // the message ends there.
                Map other = read_map_file(in(s, "sky.map").c_str());
                other.stars[0].mag = 4.0;
                write_map_file(other, in(s, "sky.map").c_str());
            },
            [](const SavedSearch&) { return std::string("sky.map: changed since the search (SHA-256 differs)"); }},
        DamageCase{
            "PatternChanged", [](const SavedSearch& s) { write_square_pattern(in(s, "square.ptn").c_str(), 301); },
            [](const SavedSearch&) { return std::string("square.ptn: changed since the search (SHA-256 differs)"); }},
        DamageCase{"MapReplacedByAPattern",
                   [](const SavedSearch& s) {
                       // QFile::copy does not overwrite, so the old map has to go first.
                       QFile::remove(in(s, "sky.map").c_str());
                       QFile::copy(in(s, "square.ptn").c_str(), in(s, "sky.map").c_str());
                   },
                   [](const SavedSearch& s) {
                       // When the changed file cannot be read either, the reader's own error
                       // follows the digest message.
                       return "sky.map: changed since the search (SHA-256 differs): " + in(s, "sky.map") +
                              ": not a map file";
                   }},
        DamageCase{"MapGrewAByte",
                   [](const SavedSearch& s) {
                       // The file is closed, and the extra byte flushed, when this object goes out
                       // of scope, before open_result() runs.
                       QFile map(in(s, "sky.map").c_str());
                       map.open(QIODevice::Append);
                       map.write("x", 1);
                   },
                   [](const SavedSearch& s) {
                       return "sky.map: changed since the search (SHA-256 differs): " + in(s, "sky.map") +
                              ": corrupt file: unexpected bytes after the end";
                   }},
        DamageCase{"PatternCutShort", [](const SavedSearch& s) { QFile::resize(in(s, "square.ptn").c_str(), 40); },
                   [](const SavedSearch& s) {
                       return "square.ptn: changed since the search (SHA-256 differs): " + in(s, "square.ptn") +
                              ": corrupt file: a key is too long";
                   }},
        DamageCase{"SidecarTruncated",
                   [](const SavedSearch& s) { edit_sidecar(s, [](QByteArray& text) { text.truncate(60); }); },
                   [](const SavedSearch& s) {
                       return s.sidecar_path.toStdString() + ": line 4, column 14: not JSON: unterminated string";
                   }},
        DamageCase{"SidecarHandEdited",
                   [](const SavedSearch& s) {
                       // The text stays valid JSON: "ybp" now holds an empty string and its number
                       // moves to the key "x", so the type check has to catch it.
                       edit_sidecar(s, [](QByteArray& text) { text.replace("\"ybp\": ", "\"ybp\": \"\", \"x\": "); });
                   },
                   [](const SavedSearch& s) { return s.sidecar_path.toStdString() + ": map.ybp: expected a number"; }},
        DamageCase{"SidecarMissing", [](const SavedSearch& s) { QFile::remove(s.sidecar_path); },
                   [](const SavedSearch& s) {
                       return s.sidecar_path.toStdString() + ": cannot open: No such file or directory";
                   }}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace orvane
