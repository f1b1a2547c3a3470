#include "reference_image.h"

#include "common/error.h"
#include "lanczos_resampler.h"
#include "pattern_file.h"

#include <QImageReader>

#include <algorithm>

namespace orvane {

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
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    const QImage image = reader.read();
    if (image.isNull()) {
        throw Error(path.toStdString() + ": cannot open as an image: " + reader.errorString().toStdString());
    }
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
