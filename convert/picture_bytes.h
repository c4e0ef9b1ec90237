#pragma once
// A picture held in memory (a screenshot) as the bytes of a PNG or JPEG file,
// by the same writers the converter uses.
#include <QByteArray>
#include <QImage>

namespace qorv::convert {

// "png": 24-bit RGB. "jpg": quality 95 with full colour resolution (4:4:4),
// since screenshots hold sharp coloured text that halved colour smears.
// Empty for another format or when the writer failed.
QByteArray pictureBytes(const QImage &picture, const QByteArray &format);

} // namespace qorv::convert
