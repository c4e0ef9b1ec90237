// The mosaic: blocks of the average colour of the frozen pixels under them,
// on premultiplied 32-bit pixels as the screen is grabbed (RGB32 is the same
// bytes with an opaque alpha), so that a translucent pixel weighs rightly.
#include "capture/mark_filters.h"

#include <algorithm>

namespace qorv::marks {
namespace {

// `rect` of the frozen desktop as premultiplied pixels: read in place where
// the desktop already holds them so, converted otherwise.
struct Pixels {
    QImage image;
    QPoint offset; // the desktop's pixel that image pixel (0, 0) shows

    const QRgb *row(int y) const { return reinterpret_cast<const QRgb *>(image.constScanLine(y - offset.y())); }
};

Pixels premultipliedPixels(const QImage &frozen, const QRect &rect)
{
    const QImage::Format f = frozen.format();
    if (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32_Premultiplied)
        return {frozen, {0, 0}};
    return {frozen.copy(rect).convertToFormat(QImage::Format_ARGB32_Premultiplied), rect.topLeft()};
}

QRgb average(const Pixels &pixels, const QRect &block)
{
    // Two channels to a word, alpha with green and red with blue, summed
    // 256 pixels at a time so that neither half overflows into the other.
    quint64 ag = 0, rb = 0;
    for (int y = block.top(); y <= block.bottom(); ++y) {
        const QRgb *line = pixels.row(y) + (block.left() - pixels.offset.x());
        for (int x0 = 0; x0 < block.width(); x0 += 256) {
            quint32 rowAg = 0, rowRb = 0;
            for (int x = x0; x < std::min(x0 + 256, block.width()); ++x) {
                rowAg += (line[x] >> 8) & 0x00ff00ffu;
                rowRb += line[x] & 0x00ff00ffu;
            }
            ag += quint64(rowAg >> 16) << 32 | (rowAg & 0xffffu);
            rb += quint64(rowRb >> 16) << 32 | (rowRb & 0xffffu);
        }
    }
    const quint64 n = quint64(block.width()) * quint64(block.height()), half = n / 2;
    const auto mean = [&](quint64 sum) { return int((sum + half) / n); };
    return qRgba(mean(rb >> 32), mean(ag & 0xffffffffu), mean(rb & 0xffffffffu), mean(ag >> 32));
}

void fill(QImage &image, const QRect &rect, QRgb colour)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y)) + rect.left();
        std::fill(line, line + rect.width(), colour);
    }
}

} // namespace

void drawMosaic(QPainter &painter, const Mark &m, const QImage &frozen, const QRect &area)
{
    const QRect covered = span(m) & frozen.rect();
    const QRect needed = covered & area;
    if (needed.isEmpty())
        return;
    const int block = mosaicBlock(m);
    const QPoint anchor = span(m).topLeft();
    // The blocks reaching into `needed`, averaged whole (within the span and
    // the desktop): a block's colour must not depend on what is repainted.
    const int firstColumn = (needed.left() - anchor.x()) / block, lastColumn = (needed.right() - anchor.x()) / block;
    const int firstRow = (needed.top() - anchor.y()) / block, lastRow = (needed.bottom() - anchor.y()) / block;
    const QRect blocks = covered & QRect(anchor + QPoint(firstColumn, firstRow) * block,
                                         QSize(lastColumn - firstColumn + 1, lastRow - firstRow + 1) * block);
    const Pixels pixels = premultipliedPixels(frozen, blocks);
    QImage out(needed.size(), QImage::Format_ARGB32_Premultiplied);
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const QRect cell = covered & QRect(anchor + QPoint(column, row) * block, QSize(block, block));
            fill(out, (cell & needed).translated(-needed.topLeft()), average(pixels, cell));
        }
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(needed.topLeft(), out);
}

} // namespace qorv::marks
