// 24- and 32-bit PNG written line by line. The compressed stream is cut into
// runs of lines that are deflated side by side, each primed with the end of
// the one before, and joined into the single stream PNG holds: Qt's writer
// deflates the whole picture on one core and needs it whole.
#pragma once

#include "convert/picture_lines.h"

#include <QIODevice>

namespace qorv::convert {

// RGB, or RGBA when alpha (255 where the lines have none). False when the
// device failed or the lines ended early.
bool writePng(QIODevice &out, PictureLines &lines, bool alpha);

} // namespace qorv::convert
