// Uncompressed baseline TIFF, written in strips straight from the picture's
// lines. Qt's TIFF writer converts the picture chunk by chunk first and takes
// about twice as long; it still writes the LZW-compressed files.
#pragma once

#include "convert/picture_lines.h"

#include <QIODevice>

namespace qorv::convert {

// Grey lines give 1 sample, RGB 3, RGBA 4 (alpha unassociated). Fails for
// files that would pass 4 GiB, and when the lines end early.
bool writeUncompressedTiff(QIODevice &out, PictureLines &lines);

} // namespace qorv::convert
