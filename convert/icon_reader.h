// Reading icon and cursor sources: of the pictures the file holds, the
// largest, and of equally large ones the one of most bits a pixel (the first
// of those in the file). Bitmap pictures are decoded here so that alpha stays
// straight: a 32-bit picture's fourth byte is its alpha, other depths take
// it from the transparency mask. PNG pictures go through Qt's PNG reader.
#pragma once

#include <QImage>
#include <QIODevice>

#include <cstdint>

namespace qorv::convert {

// A result code (result::written, sourceTooLarge or unreadableSource);
// image holds the picture when written.
std::int32_t readIcon(QIODevice *device, qint64 memoryLimit, QImage &image);

} // namespace qorv::convert
