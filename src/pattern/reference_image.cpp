#include "reference_image.h"

#include "common/error.h"
#include "image_decoding_limits.h"
#include "lanczos_resampler.h"
#include "pattern_file.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>

namespace orvane {

namespace {

[[noreturn]] void fail_to_open(const QString& path, const std::string& why)
{
    throw Error(path.toStdString() + ": cannot open as an image: " + why);
}

// "12.3": megapixels to one decimal, rounded up so that an image above the
// limit never reads as at it.
std::string megapixels_text(qint64 pixels)
{
    const qint64 tenths = (pixels + 99'999) / 100'000;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "");
}

// Refuses an image whose header declares more than kMaxImportPixels, before
// it is decoded. A format that tells no size beforehand meets the reader's
// allocation limit instead.
void check_import_size(QImageReader& reader, const QString& path)
{
    const QSize size = reader.size();
    if (!size.isValid()) return;
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > kMaxImportPixels) {
        throw Error(path.toStdString() + ": the image is " + std::to_string(size.width()) + " x " +
                    std::to_string(size.height()) + " pixels, " + megapixels_text(pixels) +
                    " megapixels; the largest image that can be imported is " + megapixels_text(kMaxImportPixels) +
                    " megapixels");
    }
}

}  // namespace

QSize reference_image_size(QSize source)
{
    int x = source.width();
    int y = source.height();
    if (x > kMaxPatternImageSide || y > kMaxPatternImageSide) {
        // Three tests in turn, each on the values the previous ones left.
        const double ratio = double(x) / double(y);
        if (x > y) {
            x = kMaxPatternImageSide;
            y = static_cast<int>(kMaxPatternImageSide / ratio);
        }
        if (y > x) {
            y = kMaxPatternImageSide;
            x = static_cast<int>(kMaxPatternImageSide * ratio);
        }
        if (x == y) {
            x = kMaxPatternImageSide;
            y = kMaxPatternImageSide;
        }
    }
    return {std::max(x, 1), std::max(y, 1)};
}

QImage import_reference_image(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail_to_open(path, file.errorString().toStdString());
    if (const auto fault = png_chunk_fault(file)) fail_to_open(path, *fault);
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    reader.setAllocationLimit(allocation_limit_mb(kMaxImportPixels));
    check_import_size(reader, path);
    const QImage image = reader.read();
    if (image.isNull()) fail_to_open(path, reader.errorString().toStdString());
    const QSize size = reference_image_size(image.size());
    if (size == image.size()) {
        return image;
    }
    try {
        return resample_lanczos3(image, size);
    } catch (const Error& error) {
        throw Error(path.toStdString() + ": " + error.what());
    }
}

}  // namespace orvane
