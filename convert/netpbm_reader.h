// Reading netpbm sources (PBM, PGM, PPM in plain and raw form, and PAM)
// the way the netpbm library itself reads them: plain bitmap digits need no
// separators, a comment may stand wherever the library takes whitespace
// (within the header and between plain values) and ends at the end of its
// line, and samples of another maxval are scaled to 0-255 with rounding.
// Only the first picture of a file is read.
#pragma once

#include <QImage>
#include <QIODevice>

#include <cstdint>

namespace qorv::convert {

// A result code (result::written, sourceTooLarge or unreadableSource);
// image holds the picture when written. Grey and bitmap files become 8-bit
// grey, colour RGB32, PAM with alpha ARGB32. A header declaring more than
// memoryLimit bytes of pixels is refused before they are allocated.
std::int32_t readNetpbm(QIODevice *device, qint64 memoryLimit, QImage &image);

} // namespace qorv::convert
