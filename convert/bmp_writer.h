// 24-bit BMP (8-bit with a grey palette for grey pictures), written from the
// picture's lines as they arrive, so a streamed JPEG is never held whole.
// BMP stores its rows bottom first; rows are gathered in blocks of about
// 1 MiB, bottom row of the block first, and each block is written at its
// own place in the file, from the end of the file towards its start.
#pragma once

#include "convert/picture_lines.h"

#include <QIODevice>

namespace qorv::convert {

enum class BmpOutcome { Written, DeviceFailed, EncoderFailed };

// Grey lines give 8 bits with a 256-grey palette, RGB and RGBA 24 bits
// (alpha dropped, the colours under it kept). The device must be able to
// seek. EncoderFailed for files that would pass 4 GiB and when the lines
// end early; DeviceFailed also for a short write (a full disk), which the
// device itself does not report as an error.
BmpOutcome writeBmp(QIODevice &out, PictureLines &lines);

} // namespace qorv::convert
