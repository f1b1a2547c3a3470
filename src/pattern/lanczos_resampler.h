#pragma once

#include <QImage>
#include <QSize>

namespace orvane {

inline constexpr int max_resample_side = 32767;

// Resamples `source` to exactly `target` pixels with a Lanczos-3 filter,
// antialiased on reduction: along an axis reduced by a factor s the kernel
// is stretched to lanczos3(d / s) over 6·s source pixels, so that every
// source pixel contributes (as the usual high-quality image resizers do).
// Each axis is filtered in its own pass, width first, with 8 bits per
// channel between the passes; pixels beyond the edges repeat the edge
// pixel. The filter weights are pixman's separable-convolution filter.
//
// An image with an alpha channel is filtered premultiplied and comes back
// as Format_ARGB32, any other as Format_RGB32. Throws Error when the source
// is empty, the target has a side below 1, or a side of either exceeds
// max_resample_side (pixman's 16.16 fixed-point coordinates).
QImage resample_lanczos3(const QImage& source, QSize target);

}  // namespace orvane
