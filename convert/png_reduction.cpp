/*
 * Reduces a picture to one or eight bits a pixel, reading source pixels in place. One bit is a
 * threshold on luma. Eight bits first tries to collect the exact colours and falls back to grey
 * when there are too many or the picture is already grey.
 */
#include "convert/png_reduction.h"

#include "convert/pixel_forms.h"

#include <QHash>

namespace qorv::convert {

namespace {

// Reading pixels where they lie avoids a full-size copy of a palette or
// black-and-white source just to reduce it again.
QRgb colourAt(const QImage &image, int x, int y)
{
    const QImage::Format f = image.format();
    if (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32)
        return reinterpret_cast<const QRgb *>(image.constScanLine(y))[x];
    return image.pixel(x, y);
}

std::uint8_t lumaAt(const QImage &image, int x, int y)
{
    // Luma of a grey is that same grey, since the weights add up to 65536, so the stored byte can
    // be used directly.
    if (image.format() == QImage::Format_Grayscale8)
        return image.constScanLine(y)[x];
    return luma(colourAt(image, x, y));
}

// The picture's palette, or an empty list past 256 colours.
QList<QRgb> exactPalette(const QImage &image, QHash<QRgb, int> &indexOf)
{
    QList<QRgb> palette;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = colourAt(image, x, y);
            if (indexOf.contains(c))
                continue;
            // Only a 257th distinct colour gets here; exactly 256 still fit, with indices 0 to
            // 255.
            if (palette.size() == 256)
                return {};
            indexOf.insert(c, int(palette.size()));
            palette.append(c);
        }
    }
    return palette;
}

} // namespace

QImage toBlackAndWhite(const QImage &image)
{
    QImage mono(image.size(), QImage::Format_Mono);
    if (mono.isNull())
        return mono;
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // All pixels start as white, index 1, so the loop only has to clear the bits of dark ones. The
    // leftmost pixel is the high bit: x = 10 clears 0x20 in byte 1.
    mono.fill(1);
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t *bits = mono.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            if (isDark(lumaAt(image, x, y)))
                bits[x >> 3] &= std::uint8_t(~(0x80 >> (x & 7)));
    }
    return mono;
}

QImage toEightBits(const QImage &image)
{
    QHash<QRgb, int> indexOf;
    // Grey pictures skip the colour search, and the empty palette then selects the grey output,
    // just as it does after too many colours.
    const QList<QRgb> palette = formOf(image) == PixelForm::Grey ? QList<QRgb>() : exactPalette(image, indexOf);
    const bool indexed = !palette.isEmpty();
    QImage out(image.size(), indexed ? QImage::Format_Indexed8 : QImage::Format_Grayscale8);
    if (out.isNull())
        return out;
    if (indexed)
        out.setColorTable(palette);
    // This second pass reads colours the same way as the palette search, so each lookup finds its
    // index.
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t *line = out.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            line[x] = indexed ? std::uint8_t(indexOf.value(colourAt(image, x, y))) : lumaAt(image, x, y);
    }
    return out;
}

} // namespace qorv::convert
