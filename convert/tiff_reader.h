// Reading TIFF sources through libtiff directly: 1- to 32-bit integer
// samples (12 and 16 included; signed ones with their range moved up by
// half), grey, RGB, CMYK and palette pictures, with
// or without alpha, contiguous or planar, in strips or tiles, with every
// compression libtiff decodes. Samples deeper than 8 bits are rounded to
// the nearest 8-bit value; unassociated alpha is kept as it is, associated
// alpha gives a premultiplied picture. Other photometric kinds (YCbCr,
// CIE L*a*b*, ...) go through libtiff's own RGBA conversion. Only the first
// picture of a file is read.
#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <QIODevice>

#include <cstdint>

namespace qorv::convert {

struct TiffPicture {
    std::int32_t code; // result::written, sourceTooLarge or unreadableSource
    QImage image;
    // The turn the file's orientation tag asks for; still to be applied.
    QImageIOHandler::Transformations orientation = QImageIOHandler::TransformationNone;
};

// A header declaring more than memoryLimit bytes of pixels is refused
// before they are allocated; libtiff's own buffers are held to the same
// limit.
TiffPicture readTiff(QIODevice *device, qint64 memoryLimit);

} // namespace qorv::convert
