#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace orvane {

// The largest image import_reference_image reads, in pixels: room for the
// photographs of today's cameras (about 50 megapixels) while an image
// header from a corrupt or hostile file cannot make it allocate gigabytes.
inline constexpr qint64 kMaxImportPixels = 50'000'000;

// The size an image of `source` pixels is imported at. An image with a side
// above 1024 (kMaxPatternImageSide) is scaled to 1024 on its longer side (both, if square), the
// other side being the integer part, truncated toward zero, of
//   1024 / (width / height)   for a wide image,
//   1024 * (width / height)   for a tall one,
// in double precision: 1152 by 837 gives 1024 by 743 (743.99999999999989),
// 837 by 1152 gives 744 by 1024. A side that this would make 0 (a side more
// than 1024 times the other) is 1. Any other image keeps its size.
QSize reference_image_size(QSize source);

// Reads the image file at `path`, whatever its name says, in any format the
// image library recognises in its content, and resizes it to
// reference_image_size() with Lanczos-3 resampling; an image that keeps its
// size comes back unchanged. Throws Error naming the file when it cannot be
// read as an image, when it is a PNG whose chunks declare more bytes than
// the file holds, and when it has more than kMaxImportPixels pixels.
QImage import_reference_image(const QString& path);

}  // namespace orvane
