// Reductions for the PNG depths below 24 bits.
#pragma once

#include <QImage>

namespace qorv::convert {

// 1 bit: black where luma is below the middle, white elsewhere (a two-entry
// palette, black first). No dithering: text and line art stay crisp.
QImage toBlackAndWhite(const QImage &image);

// 8 bits: a palette holding exactly the picture's colours (alpha included)
// when it has at most 256 of them, so nothing is lost; otherwise, and for
// grey pictures, 8-bit grey by luma.
QImage toEightBits(const QImage &image);

} // namespace qorv::convert
