// The few pixel forms the writers work on, and the reductions between them.
// Every writer receives a picture in one of three forms: 8-bit grey,
// RGB32 (no alpha) or ARGB32 (straight alpha), so each writer handles three
// cases instead of Qt's thirty.
#pragma once

#include <QImage>

#include <cstdint>

namespace qorv::convert {

enum class PixelForm { Grey, Rgb, Rgba };

// The form that keeps everything the picture holds: grey when every colour
// is a grey (grey formats, black-and-white, grey palettes), RGBA when it has
// an alpha channel, RGB otherwise.
PixelForm formOf(const QImage &image);

QImage::Format qtFormatOf(PixelForm form);

// The picture in the given form (shared, no copy, when already there).
// Leaving RGBA drops the alpha channel and keeps the colours; reaching grey
// from colour uses luma(). A null result means memory ran out.
QImage toForm(const QImage &image, PixelForm form);

// Bytes a toForm() copy would take, 0 when no copy is needed.
qint64 toFormCost(const QImage &image, PixelForm form);

// ITU-R BT.601 luma with 16-bit fixed-point weights, rounded.
inline std::uint8_t luma(int r, int g, int b)
{
    return std::uint8_t((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
}
inline std::uint8_t luma(QRgb c) { return luma(qRed(c), qGreen(c), qBlue(c)); }

// Black for a luma below the middle, white otherwise.
inline bool isDark(std::uint8_t grey) { return grey < 128; }

} // namespace qorv::convert
