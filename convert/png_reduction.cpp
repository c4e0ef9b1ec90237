#include "convert/png_reduction.h"

#include "convert/pixel_forms.h"

#include <QHash>

namespace qorv::convert {

namespace {

std::uint8_t lumaAt(const QImage &image, int x, int y)
{
    if (image.format() == QImage::Format_Grayscale8)
        return image.constScanLine(y)[x];
    return luma(reinterpret_cast<const QRgb *>(image.constScanLine(y))[x]);
}

// The picture's palette, or an empty list past 256 colours.
QList<QRgb> exactPalette(const QImage &image, QHash<QRgb, int> &indexOf)
{
    QList<QRgb> palette;
    for (int y = 0; y < image.height(); ++y) {
        const auto *px = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (indexOf.contains(px[x]))
                continue;
            if (palette.size() == 256)
                return {};
            indexOf.insert(px[x], int(palette.size()));
            palette.append(px[x]);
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
    const QList<QRgb> palette = image.format() == QImage::Format_Grayscale8 ? QList<QRgb>() : exactPalette(image, indexOf);
    const bool indexed = !palette.isEmpty();
    QImage out(image.size(), indexed ? QImage::Format_Indexed8 : QImage::Format_Grayscale8);
    if (out.isNull())
        return out;
    if (indexed)
        out.setColorTable(palette);
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t *line = out.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            line[x] = indexed ? std::uint8_t(indexOf.value(reinterpret_cast<const QRgb *>(image.constScanLine(y))[x]))
                              : lumaAt(image, x, y);
    }
    return out;
}

} // namespace qorv::convert
