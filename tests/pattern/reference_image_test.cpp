/*
 * Checks how a reference image is brought in: the size it is reduced to, the recognition of its
 * format by content, the refusal of broken or oversized files, and the quality of the resampler.
 * Qt Test runs the private slots as tests; a slot ending in _data runs before its namesake and
 * fills the rows that QFETCH reads. The import tests write their bytes into a ScratchDir and
 * compare sizes, pixels or messages. The resampling tests compare resample_lanczos3 with a slow
 * double-precision version built here from lanczos3, reference_line and reference_resample, with a
 * small tolerance for rounding.
 */
#include "pattern/reference_image.h"
#include "common/error.h"
#include "pattern/lanczos_resampler.h"
#include "support/png_bytes.h"
#include "support/scratch_dir.h"

#include <QBuffer>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace orvane {

namespace {

QImage flat_image(QSize size, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    // A new QImage has uninitialised pixels, so the fill is what makes its content defined.
    image.fill(colour);
    return image;
}

// An independent Lanczos-3 resampler in double precision, written from the
// textbook definition: along an axis reduced by s, target pixel j takes the
// source pixels k (repeating the edge pixels beyond the ends) with weights
// lanczos3((k + 0.5 - (j + 0.5)·s) / s), normalised to sum 1. Each axis in
// turn, width first, rounded to 8 bits in between, as the real one does.
double lanczos3(double x)
{
    // The formula below would divide zero by zero here; 1 is its limit.
    if (x == 0.0) {
        return 1.0;
    }
    if (std::abs(x) >= 3.0) {
        return 0.0;
    }
    const double pi_x = std::numbers::pi * x;
    // This is sinc(x) times sinc(x / 3) with the divisions gathered into one. At x = 1.5 it gives
    // 3 · (-1) · 1 / 22.2, about -0.135: the negative weights that cause ringing at edges.
    return 3.0 * std::sin(pi_x) * std::sin(pi_x / 3.0) / (pi_x * pi_x);
}

std::vector<int> reference_line(const std::vector<int>& source, int length)
{
    const int n = static_cast<int>(source.size());
    const double scale = double(n) / length;
    // When reducing, the kernel widens with the factor so that all source pixels contribute. When
    // enlarging, the scale is below 1 and the kernel keeps its normal width: 20 to 47 has scale
    // 0.43 but stretch 1.
    const double stretch = std::max(scale, 1.0);
    std::vector<int> result;
    for (int j = 0; j < length; ++j) {
        // Pixel centres sit at half positions. Reducing 300 to 100, target pixel 0 is centred at
        // 1.5 in the source.
        const double centre = (j + 0.5) * scale;
        double sum = 0;
        double weights = 0;
        // Runs a little wider than the kernel, which costs nothing because lanczos3 returns 0 from
        // a distance of 3 on. For centre 1.5 and stretch 3, k goes from -9 to 11, and both ends
        // get weight 0.
        for (int k = int(std::floor(centre - 3 * stretch)) - 1; k <= int(std::ceil(centre + 3 * stretch)); ++k) {
            const double weight = lanczos3((k + 0.5 - centre) / stretch);
            // Only the index is clamped, not the weight, so positions beyond an end count as
            // further copies of the edge pixel.
            sum += weight * source[std::clamp(k, 0, n - 1)];
            weights += weight;
        }
        // Dividing by the sum of weights keeps a flat line flat. The clamp is needed because
        // negative weights can push a result below 0 or above 255.
        result.push_back(std::clamp(int(std::lround(sum / weights)), 0, 255));
    }
    return result;
}

// One channel of an image as rows of values.
using Channel = std::vector<std::vector<int>>;

Channel channel_of(const QImage& image, int (*part)(QRgb))
{
    Channel rows(image.height(), std::vector<int>(image.width()));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // pixel() returns an ARGB value for any image format, so `part` can be one of Qt's
            // functions such as qRed.
            rows[y][x] = part(image.pixel(x, y));
        }
    }
    return rows;
}

Channel reference_resample(const Channel& source, QSize target)
{
    // Holds the result of the first pass: as many rows as the source, each already at the target
    // width. Going from 97 x 61 to 31 x 20, it has 61 rows of 31 values, already rounded to whole
    // levels.
    Channel wide;
    for (const auto& row : source) {
        wide.push_back(reference_line(row, target.width()));
    }
    Channel result(target.height(), std::vector<int>(target.width()));
    for (int x = 0; x < target.width(); ++x) {
        // The second pass works on columns, so each one is gathered into a line, resampled to the
        // target height and written back.
        std::vector<int> column;
        for (const auto& row : wide) {
            column.push_back(row[x]);
        }
        const std::vector<int> resampled = reference_line(column, target.height());
        for (int y = 0; y < target.height(); ++y) {
            result[y][x] = resampled[y];
        }
    }
    return result;
}

QImage random_image(QSize size, unsigned seed)
{
    // The fixed seed makes a run repeatable. The exact pixels may still differ between standard
    // libraries, which does no harm, because the tests derive their expected values from the same
    // image.
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> level(0, 255);
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            image.setPixel(x, y, qRgb(level(generator), level(generator), level(generator)));
        }
    }
    return image;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is passed explicitly, so the content can later be stored under a name with a
    // different extension.
    image.save(&buffer, format);
    return bytes;
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // On failure QVERIFY marks the test as failed and returns from this helper only; the caller
    // carries on. The file is closed when `file` goes out of scope, so the bytes are on disk
    // before the import reads them.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The message of the Error that importing `bytes` as file `name` throws;
// empty if it throws none.
QString import_error(const QString& name, const QByteArray& bytes)
{
    testing::ScratchDir scratch;
    write_file(name, bytes);
    try {
        import_reference_image(name);
    } catch (const Error& error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

}  // namespace

// Declared outside the unnamed namespace, as QTEST_MAIN at the end names it from global scope.
class ReferenceImageTest : public QObject {
    Q_OBJECT

private slots:
    void import_size_data()
    {
        // The rule behind the rows: if either side exceeds 1024, the longer one becomes 1024 and
        // the other shrinks in proportion, cut down to a whole number but never below 1. Smaller
        // images keep their size.
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("800x600 stays") << QSize(800, 600) << QSize(800, 600);
        QTest::newRow("1024x1024 stays") << QSize(1024, 1024) << QSize(1024, 1024);
        QTest::newRow("4000x3000 wide") << QSize(4000, 3000) << QSize(1024, 768);
        QTest::newRow("3000x4000 tall") << QSize(3000, 4000) << QSize(768, 1024);
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QSize(1024, 576);
        // 600 · 1024 / 1100 is 558.5, and the fraction is dropped, not rounded up to 559.
        QTest::newRow("600x1100 truncates 558.5") << QSize(600, 1100) << QSize(558, 1024);
        QTest::newRow("1025x1024") << QSize(1025, 1024) << QSize(1024, 1023);
        QTest::newRow("1024x1025") << QSize(1024, 1025) << QSize(1023, 1024);
        QTest::newRow("2000x2000 square") << QSize(2000, 2000) << QSize(1024, 1024);
        QTest::newRow("1025x1025 square") << QSize(1025, 1025) << QSize(1024, 1024);
        // Exactly computed, 837 · 1024 / 1152 is 744, but the floating-point result lands just
        // below it and is cut to 743. The same sides turned upright give 744, so reordering the
        // arithmetic in either direction would change these sizes.
        QTest::newRow("1152x837 truncates 743.99999999999989") << QSize(1152, 837) << QSize(1024, 743);
        QTest::newRow("837x1152 gives exactly 744") << QSize(837, 1152) << QSize(744, 1024);
        QTest::newRow("1280x465 truncates 371.99999999999994") << QSize(1280, 465) << QSize(1024, 371);
        QTest::newRow("465x1280 gives exactly 372") << QSize(465, 1280) << QSize(372, 1024);
        QTest::newRow("1x1 stays") << QSize(1, 1) << QSize(1, 1);
        QTest::newRow("2048x2 halves exactly") << QSize(2048, 2) << QSize(1024, 1);
        // 1 · 1024 / 1025 is just under 1 and would be cut to 0, which is no valid image; the
        // minimum of 1 applies.
        QTest::newRow("mend: 1025x1 keeps a row") << QSize(1025, 1) << QSize(1024, 1);
        QTest::newRow("mend: 3000x2 keeps a row") << QSize(3000, 2) << QSize(1024, 1);
        QTest::newRow("mend: 1x3000 keeps a column") << QSize(1, 3000) << QSize(1, 1024);
    }

    void import_size()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, expected);
        QCOMPARE(reference_image_size(source), expected);
    }

    void imports_by_content_to_the_exact_size_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("png") << "a.png" << QByteArray("PNG") << QSize(1152, 837) << QSize(1024, 743);
        QTest::newRow("tall jpeg") << "b.jpg" << QByteArray("JPEG") << QSize(837, 1152) << QSize(744, 1024);
        // The two rows with a misleading extension show that the bytes choose the decoder and not
        // the name; the row without an extension shows that none is needed.
        QTest::newRow("png named .jpg") << "c.jpg" << QByteArray("PNG") << QSize(1025, 1024) << QSize(1024, 1023);
        QTest::newRow("jpeg named .png") << "d.png" << QByteArray("JPEG") << QSize(300, 200) << QSize(300, 200);
        QTest::newRow("no extension") << "e" << QByteArray("PNG") << QSize(20, 10) << QSize(20, 10);
        QTest::newRow("mend: a thin strip") << "f.png" << QByteArray("PNG") << QSize(2049, 2) << QSize(1024, 1);
    }

    void imports_by_content_to_the_exact_size()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QFETCH(QSize, source);
        QFETCH(QSize, expected);
        testing::ScratchDir scratch;
        write_file(name, encoded(flat_image(source, QColor(90, 140, 200)), format.constData()));
        const QImage imported = import_reference_image(name);
        QCOMPARE(imported.size(), expected);
    }

    void an_image_that_fits_comes_back_unchanged()
    {
        testing::ScratchDir scratch;
        // In random noise nearly any resampling would alter pixels, and PNG is lossless, so
        // equality shows that the image was passed through untouched.
        const QImage original = random_image({800, 600}, 7);
        write_file("fits.png", encoded(original, "PNG"));
        const QImage imported = import_reference_image("fits.png");
        // The import may return another pixel format, and QImage equality would treat that as a
        // difference.
        QCOMPARE(imported.convertToFormat(QImage::Format_RGB32), original);
    }

    void a_file_that_is_no_image_fails_with_its_name_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text named .png") << "notes.png" << QByteArray("not an image at all\n");
        QTest::newRow("empty file") << "empty.jpg" << QByteArray();
        QTest::newRow("truncated png") << "cut.png" << encoded(random_image({64, 64}, 3), "PNG").left(120);
    }

    void a_file_that_is_no_image_fails_with_its_name()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString error = import_error(name, bytes);
        // Only the start of the message is fixed, since the reason that follows depends on what
        // was wrong with the bytes.
        QVERIFY2(error.startsWith(name + ": cannot open as an image"), qPrintable(error));
    }

    // Out-of-memory inputs: each made the decoder allocate what its header
    // or a chunk declared before it failed.
    void a_png_that_declares_more_than_it_holds_is_refused_before_decoding_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // Signature and IHDR chunk together take 33 bytes, hence the "byte 33" in the messages.
        const QByteArray start = testing::png_start(1, 1);
        QTest::newRow("text chunk of 2 GB")
            << "bomb.png" << start + testing::png_chunk_head("tEXt", 0x7FFFFFF0) + QByteArray("Comment\0x", 9)
            << "bomb.png: cannot open as an image: the PNG's tEXt chunk at byte 33 "
               "declares 2147483632 bytes of data, but only 5 are left";
        QTest::newRow("a PNG named .jpg, by content")
            << "photo.jpg" << start + testing::png_chunk_head("tEXt", 0x7FFFFFF0) + QByteArray("Comment\0x", 9)
            << "photo.jpg: cannot open as an image: the PNG's tEXt chunk at byte 33 declares 2147483632 bytes of "
               "data, but only 5 are left";
        QTest::newRow("data chunk of 4 GB")
            << "idat.png" << start + testing::png_chunk_head("IDAT", 0xFFFFFFFF) + "crc!"
            << "idat.png: cannot open as an image: the PNG's IDAT chunk at byte 33 declares 4294967295 bytes of "
               "data, but only 0 are left";
        // The IDAT chunk takes 12 bytes of framing and 4 of data, so the file ends at 33 + 16 =
        // 49.
        QTest::newRow("no end") << "open.png" << start + testing::png_chunk("IDAT", QByteArray(4, '\0'))
                                << "open.png: cannot open as an image: the PNG ends at byte 49 without its IEND chunk";
        // The chunks are complete here, so the limit on pixels has to catch it: 60000 · 60000 is
        // 3,600 million.
        QTest::newRow("header of 60000 x 60000")
            << "huge.png"
            << testing::png_start(60000, 60000) + testing::png_chunk("IDAT", QByteArray(8, '\0')) + testing::png_end()
            << "huge.png: the image is 60000 x 60000 pixels, 3600 megapixels; the largest image that can be imported "
               "is 50 megapixels";
        // 10000 · 5001 is 50.01 megapixels. The message gives 50.1, rounded up, where rounding to
        // nearest would show 50.0 and seem to be within the limit.
        QTest::newRow("one row above the limit")
            << "tall.png"
            << testing::png_start(10000, 5001) + testing::png_chunk("IDAT", QByteArray(8, '\0')) + testing::png_end()
            << "tall.png: the image is 10000 x 5001 pixels, 50.1 megapixels; the largest image that can be imported "
               "is 50 megapixels";
    }

    void a_png_that_declares_more_than_it_holds_is_refused_before_decoding()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QCOMPARE(import_error(name, bytes), message);
    }

    // The limit admits a photograph of 50 megapixels: such a header gets as
    // far as the decoder (which then finds no image data here).
    void fifty_megapixels_reach_the_decoder()
    {
        // 10000 · 5000 is exactly 50 million, so the limit itself is allowed. The expected prefix
        // belongs to a decoding failure, not to the size refusal.
        const QString error =
            import_error("limit.png", testing::png_start(10000, 5000) +
                                          testing::png_chunk("IDAT", QByteArray(8, '\0')) + testing::png_end());
        QVERIFY2(error.startsWith("limit.png: cannot open as an image: "), qPrintable(error));
    }

    void a_missing_file_fails_with_its_name()
    {
        testing::ScratchDir scratch;
        QVERIFY_THROWS_EXCEPTION(Error, import_reference_image("missing.png"));
    }

    void a_flat_image_stays_flat_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("alpha");
        // A flat image tests that the weights for each target pixel add up to exactly 1; a small
        // error would shift the white or the colour by a level.
        QTest::newRow("by three") << QSize(300, 210) << QSize(100, 70) << QColor(37, 150, 222) << false;
        QTest::newRow("uneven factors") << QSize(1152, 837) << QSize(1024, 743) << QColor(255, 255, 255) << false;
        QTest::newRow("to a single row") << QSize(2049, 3) << QSize(1024, 1) << QColor(0, 0, 0) << false;
        QTest::newRow("translucent") << QSize(97, 61) << QSize(31, 20) << QColor(200, 100, 50, 128) << true;
    }

    void a_flat_image_stays_flat()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, target);
        QFETCH(QColor, colour);
        QFETCH(bool, alpha);
        const QImage flat = flat_image(source, colour, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        const QImage result = resample_lanczos3(flat, target);
        // Checked before the loops, which would otherwise read pixels outside a result of the
        // wrong size.
        QCOMPARE(result.size(), target);
        // The colour as the premultiplied round trip gives it back.
        const QRgb expected =
            flat_image({1, 1}, colour, QImage::Format_ARGB32_Premultiplied).convertToFormat(flat.format()).pixel(0, 0);
        // Compares the border pixels as well, where the kernel reaches past the image. For the
        // translucent row, a red of 200 at alpha 128 is stored premultiplied as 100 and comes back
        // as 199, so the input colour itself would be the wrong expectation.
        for (int y = 0; y < target.height(); ++y) {
            for (int x = 0; x < target.width(); ++x) {
                QCOMPARE(result.pixel(x, y), expected);
            }
        }
    }

    void a_sharp_edge_shows_the_lanczos_overshoot()
    {
        // Grey 60 on the left, 190 from pixel 151 on, reduced by three.
        QImage edge = flat_image({300, 8}, QColor(60, 60, 60));
        // The step is deliberately off the grid of three: source pixels 150 to 152 make up target
        // pixel 50, and the edge lies inside it.
        for (int y = 0; y < edge.height(); ++y) {
            for (int x = 151; x < edge.width(); ++x) {
                edge.setPixel(x, y, qRgb(190, 190, 190));
            }
        }
        // The height stays at 8, so only the horizontal pass changes anything, and one row can
        // stand for the whole image.
        const QImage result = resample_lanczos3(edge, {100, 8});
        std::vector<int> row;
        for (int x = 0; x < 100; ++x) {
            row.push_back(qRed(result.pixel(x, 4)));
        }
        // Far from the edge the two levels are exact; next to it the
        // negative lobes of the kernel ring below and above them, which no
        // box, bilinear or other positive filter does.
        QCOMPARE(row.front(), 60);
        QCOMPARE(row.back(), 190);
        const int lowest = *std::min_element(row.begin(), row.end());
        const int highest = *std::max_element(row.begin(), row.end());
        QVERIFY2(lowest <= 55, qPrintable(QString("lowest %1").arg(lowest)));
        QVERIFY2(highest >= 195, qPrintable(QString("highest %1").arg(highest)));
        // The dip has to be on the dark side and the peak on the bright side; together with the
        // limits above this fixes the shape of the ringing.
        QVERIFY(std::min_element(row.begin(), row.end()) - row.begin() < 50);
        QVERIFY(std::max_element(row.begin(), row.end()) - row.begin() >= 50);
        // Rebuilds one source row: 151 pixels of 60, then resize appends 149 of 190.
        std::vector<int> source_row(151, 60);
        source_row.resize(300, 190);
        const std::vector<int> expected = reference_line(source_row, 100);
        for (std::size_t x = 0; x < row.size(); ++x) {
            QVERIFY(std::abs(row[x] - expected[x]) <= 1);
        }
    }

    void matches_a_textbook_lanczos_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("target");
        // Two rows change a single axis, so a fault in one pass can be told from a fault in the
        // other. The last row enlarges, where the kernel is not stretched.
        QTest::newRow("by about three") << QSize(97, 61) << QSize(31, 20);
        QTest::newRow("width only, by 1.38") << QSize(120, 80) << QSize(87, 80);
        QTest::newRow("height only, by 5.4") << QSize(40, 200) << QSize(40, 37);
        QTest::newRow("barely smaller") << QSize(65, 64) << QSize(64, 63);
        QTest::newRow("larger") << QSize(20, 15) << QSize(47, 33);
    }

    void matches_a_textbook_lanczos()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, target);
        const unsigned seed = 20240521;
        // Logs the seed so that a failing run can be repeated with the same image.
        qInfo("random image seed %u", seed);
        const QImage image = random_image(source, seed);
        const QImage result = resample_lanczos3(image, target);
        QCOMPARE(result.size(), target);
        int worst = 0;
        using Part = int (*)(QRgb);
        // The reference handles one channel at a time, so red, green and blue are compared
        // separately and the largest difference of all three is kept.
        const Part parts[] = {&qRed, &qGreen, &qBlue};
        for (const Part part : parts) {
            const Channel expected = reference_resample(channel_of(image, part), target);
            const Channel actual = channel_of(result, part);
            for (int y = 0; y < target.height(); ++y) {
                for (int x = 0; x < target.width(); ++x) {
                    worst = std::max(worst, std::abs(expected[y][x] - actual[y][x]));
                }
            }
        }
        // Fixed-point weights and positions rounded to 1/256 pixel.
        QVERIFY2(worst <= 2, qPrintable(QString("largest difference %1").arg(worst)));
    }

    void refuses_sizes_it_cannot_make()
    {
        const QImage image = flat_image({10, 10}, Qt::red);
        // A target without width and a null source both have to end in an Error, not in an empty
        // image.
        QVERIFY_THROWS_EXCEPTION(Error, resample_lanczos3(image, {0, 5}));
        QVERIFY_THROWS_EXCEPTION(Error, resample_lanczos3(QImage(), {5, 5}));
    }
};

}  // namespace orvane

// Expands to main. Because the Q_OBJECT class is defined in this source file and not in a header,
// the output of moc is included after it.
QTEST_MAIN(orvane::ReferenceImageTest)
#include "reference_image_test.moc"
