// PBM, PGM and PPM, binary (P4/P5/P6) or plain text (P1/P2/P3), maxval 255.
// Qt's own writer knows only the binary forms and its own grey and
// black-and-white reductions; ours use luma() and isDark() like every other
// grey or bilevel output of the service.
#pragma once

#include "convert/picture_lines.h"

#include <QIODevice>

namespace qorv::convert {

enum class NetpbmKind { Bitmap, Greymap, Pixmap };

// False when the device failed or the lines ended early.
bool writeNetpbm(QIODevice &out, PictureLines &lines, NetpbmKind kind, bool binary);

} // namespace qorv::convert
