// 24- and 32-bit PNG written line by line. The compressed stream is cut into
// parts of about 2 MiB of rows that libdeflate compresses side by side and
// that are joined into the single stream PNG holds: Qt's writer deflates the
// whole picture with zlib on one core and needs it whole.
#pragma once

#include "convert/picture_lines.h"

#include <QIODevice>

namespace qorv::convert {

// RGB, or RGBA when alpha (255 where the lines have none). False when the
// device failed or the lines ended early.
bool writePng(QIODevice &out, PictureLines &lines, bool alpha);

} // namespace qorv::convert
