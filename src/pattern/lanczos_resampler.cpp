/*
 * Resizes an image by handing its pixel memory to pixman, one axis at a time. Sizes are checked
 * first, then the source is converted to one of the two 32-bit layouts that both QImage and pixman
 * understand. Each pass that changes a side builds a filter for that axis, leaves the other axis
 * untouched and composites into a new image, which the next pass reads. Images with alpha are
 * finally clamped and converted back from premultiplied form.
 */
#include "lanczos_resampler.h"

#include "common/error.h"

#include <pixman.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace orvane {

namespace {

// Phases per source pixel of the filter: positions are rounded to 1/256 pixel.
constexpr int subsample_bits = 8;

struct PixmanImageDeleter {
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanImageDeleter>;

struct FreeDeleter {
    // pixman returns the filter values as malloc memory that the caller must free.
    void operator()(pixman_fixed_t* values) const { std::free(values); }
};
using FilterParameters = std::unique_ptr<pixman_fixed_t, FreeDeleter>;

pixman_format_code_t pixman_format_of(const QImage& image)
{
    // Has just two answers, so the image must already be in one of the two work formats; anything
    // else would be read as opaque 32-bit pixels.
    return image.format() == QImage::Format_ARGB32_Premultiplied ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8;
}

PixmanImage wrap(const QImage& image, uchar* bits)
{
    // No pixels are copied: the pixman image points into `bits`, so the QImage must outlive the
    // wrapper and must not detach or be reassigned while it is in use.
    return PixmanImage(pixman_image_create_bits(pixman_format_of(image), image.width(), image.height(),
                                                reinterpret_cast<uint32_t*>(bits),
                                                static_cast<int>(image.bytesPerLine())));
}

// The kernel of one axis. `scale` is source pixels per target pixel.
struct AxisKernel {
    double scale;
    pixman_kernel_t reconstruct;
    pixman_kernel_t sample;
    int bits;
};

AxisKernel identity_kernel()
{
    // A one-tap box at the pixel's centre: the pixel itself.
    return {1.0, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_IMPULSE, 0};
}

AxisKernel lanczos_kernel(int source_length, int target_length)
{
    // From 1000 to 250 pixels the scale is 4, and the kernel spans 24 source pixels. From 100 to
    // 400 it is 0.25, but the kernel keeps scale 1.0 and its span of 6, since a narrower one would
    // miss the source pixels between which it must interpolate.
    const double scale = double(source_length) / double(target_length);
    if (scale >= 1.0) {
        // Reduction: point samples of lanczos3 stretched by the scale.
        return {scale, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_LANCZOS3, subsample_bits};
    }
    // Enlargement: plain lanczos3 interpolation.
    return {1.0, PIXMAN_KERNEL_LANCZOS3, PIXMAN_KERNEL_IMPULSE, subsample_bits};
}

// One pass along `orientation` to `length` pixels; `work` is RGB32 or
// ARGB32_Premultiplied.
QImage resample_axis(const QImage& work, int length, Qt::Orientation orientation)
{
    const bool horizontal = orientation == Qt::Horizontal;
    const QSize size = horizontal ? QSize(length, work.height()) : QSize(work.width(), length);
    QImage result(size, work.format());
    const AxisKernel along = lanczos_kernel(horizontal ? work.width() : work.height(), length);
    const AxisKernel kx = horizontal ? along : identity_kernel();
    const AxisKernel ky = horizontal ? identity_kernel() : along;

    // pixman only reads the source; constBits() keeps the image unshared.
    const PixmanImage source = wrap(work, const_cast<uchar*>(work.constBits()));
    // Declared after `result`, so the wrapper goes first when the function ends.
    const PixmanImage target = wrap(result, result.bits());
    if (!source || !target) {
        throw Error("image resampling: out of memory");
    }
    pixman_transform_t transform;
    // The transform maps target positions to source positions, hence source over target: 1000 to
    // 250 pixels gives 4.0. On the axis that is not resized the ratio is exactly 1.
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(double(work.width()) / double(result.width())),
                                pixman_double_to_fixed(double(work.height()) / double(result.height())));
    pixman_image_set_transform(source.get(), &transform);
    // Near the border the kernel reaches outside the image; without padding those samples would be
    // transparent black and darken or fade the edges.
    pixman_image_set_repeat(source.get(), PIXMAN_REPEAT_PAD);

    int n_values = 0;
    // The call also fills in `n_values`, which pixman_image_set_filter needs to accept the array.
    // That function copies the values, so this array need only last until it returns.
    const FilterParameters parameters(pixman_filter_create_separable_convolution(
        &n_values, pixman_double_to_fixed(kx.scale), pixman_double_to_fixed(ky.scale), kx.reconstruct, ky.reconstruct,
        kx.sample, ky.sample, kx.bits, ky.bits));
    if (!parameters ||
        !pixman_image_set_filter(source.get(), PIXMAN_FILTER_SEPARABLE_CONVOLUTION, parameters.get(), n_values)) {
        throw Error("image resampling: cannot set up the Lanczos filter");
    }
    // The SRC operator overwrites the target instead of blending with it, so the uninitialised
    // pixels of the new image do not show through.
    pixman_image_composite32(PIXMAN_OP_SRC, source.get(), nullptr, target.get(), 0, 0, 0, 0, 0, 0, result.width(),
                             result.height());
    return result;
}

// The filter's overshoot may leave a colour above its alpha, which is no
// premultiplied colour; cut it back.
void clamp_to_alpha(QImage& image)
{
    // A pixel with alpha 100 and red 104 becomes red 100. Left as it was, it would stand for a red
    // above 255 once the alpha is divided out.
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(row[x]);
            row[x] = qRgba(std::min(qRed(row[x]), alpha), std::min(qGreen(row[x]), alpha),
                           std::min(qBlue(row[x]), alpha), alpha);
        }
    }
}

// A null QImage measures 0 by 0 and so is refused here too.
void check_size(QSize size, const char* which)
{
    if (size.width() < 1 || size.height() < 1 || size.width() > max_resample_side ||
        size.height() > max_resample_side) {
        throw Error(std::string("image resampling: the ") + which + " size " + std::to_string(size.width()) + " by " +
                    std::to_string(size.height()) + " is not between 1 and " + std::to_string(max_resample_side) +
                    " pixels a side");
    }
}

}  // namespace

QImage resample_lanczos3(const QImage& source, QSize target)
{
    check_size(source.size(), "source");
    check_size(target, "target");
    const bool alpha = source.hasAlphaChannel();
    // Premultiplying weights each colour by its alpha, so the hidden colour of transparent pixels
    // does not bleed into visible neighbours.
    QImage work = source.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // A side that already fits skips its pass, so an image of the target size goes through format
    // conversion only, with no filtering.
    if (target.width() != work.width()) {
        work = resample_axis(work, target.width(), Qt::Horizontal);
    }
    if (target.height() != work.height()) {
        work = resample_axis(work, target.height(), Qt::Vertical);
    }
    if (!alpha) {
        return work;
    }
    clamp_to_alpha(work);
    return work.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace orvane
