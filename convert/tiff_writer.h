// Uncompressed baseline TIFF, written in strips straight from the picture's
// lines. Qt's TIFF writer converts the picture chunk by chunk first and takes
// about twice as long; it still writes the LZW-compressed files.
#pragma once

#include <QImage>
#include <QIODevice>

namespace qorv::convert {

// image must be in a PixelForm: grey (1 sample), RGB (3) or RGBA (4, alpha
// unassociated). Fails for files that would pass 4 GiB.
bool writeUncompressedTiff(QIODevice &out, const QImage &image);

} // namespace qorv::convert
