// Mosaic and blur over the frozen desktop. Both work on premultiplied
// 32-bit pixels, as the screen is grabbed (RGB32 is the same bytes with an
// opaque alpha), so that averaging a translucent pixel weighs it rightly.
#include "capture/mark_filters.h"
#include "capture/mark_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>

namespace qorv::marks {
namespace {

bool premultipliedBytes(QImage::Format f)
{
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

// `rect` of the frozen desktop as premultiplied pixels: read in place where
// the desktop already holds them so, converted otherwise.
struct Pixels {
    QImage image;
    QPoint offset; // the desktop's pixel that image pixel (0, 0) shows

    const QRgb *row(int y) const { return reinterpret_cast<const QRgb *>(image.constScanLine(y - offset.y())); }
};

Pixels premultipliedPixels(const QImage &frozen, const QRect &rect)
{
    if (premultipliedBytes(frozen.format()))
        return {frozen, {0, 0}};
    return {frozen.copy(rect).convertToFormat(QImage::Format_ARGB32_Premultiplied), rect.topLeft()};
}

QRgb average(const Pixels &pixels, const QRect &block)
{
    quint64 a = 0, r = 0, g = 0, b = 0;
    for (int y = block.top(); y <= block.bottom(); ++y) {
        const QRgb *line = pixels.row(y) + (block.left() - pixels.offset.x());
        for (int x = 0; x < block.width(); ++x) {
            a += qAlpha(line[x]);
            r += qRed(line[x]);
            g += qGreen(line[x]);
            b += qBlue(line[x]);
        }
    }
    const quint64 n = quint64(block.width()) * quint64(block.height()), half = n / 2;
    return qRgba(int((r + half) / n), int((g + half) / n), int((b + half) / n), int((a + half) / n));
}

// One box pass down every column at once: each byte becomes the mean of the
// `box` bytes centred on it in its column, the first and last rows repeated
// past the edges. Row by row with a sum per byte, which the compiler turns
// into vector code.
void boxDown(const QImage &source, QImage &target, int box)
{
    const int bytes = source.width() * 4, last = source.height() - 1, radius = box / 2;
    // The mean as a fixed-point multiplication: sum x 2^24/box fits 32 bits
    // for every box a desktop needs (sum <= 255 x box).
    const quint32 scale = quint32(std::lround(double(1 << 24) / box)), half = 1u << 23;
    const auto row = [&](int y) { return source.constScanLine(std::clamp(y, 0, last)); };
    std::vector<quint32> sums(size_t(bytes), 0);
    for (int y = -radius; y <= radius; ++y) {
        const uchar *in = row(y);
        for (int x = 0; x < bytes; ++x)
            sums[size_t(x)] += in[x];
    }
    for (int y = 0; y <= last; ++y) {
        uchar *out = target.scanLine(y);
        for (int x = 0; x < bytes; ++x)
            out[x] = uchar((sums[size_t(x)] * scale + half) >> 24);
        const uchar *entering = row(y + radius + 1), *leaving = row(y - radius);
        for (int x = 0; x < bytes; ++x)
            sums[size_t(x)] += quint32(entering[x]) - quint32(leaving[x]);
    }
}

// Rows become columns: the horizontal passes run as vertical ones.
QImage transposed(const QImage &source)
{
    QImage target(source.height(), source.width(), source.format());
    // Tiles that fit the cache on both sides of the swap.
    constexpr int tile = 32;
    for (int ty = 0; ty < source.height(); ty += tile)
        for (int tx = 0; tx < source.width(); tx += tile)
            for (int y = ty; y < std::min(ty + tile, source.height()); ++y) {
                const QRgb *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
                for (int x = tx; x < std::min(tx + tile, source.width()); ++x)
                    reinterpret_cast<QRgb *>(target.scanLine(x))[y] = in[x];
            }
    return target;
}

void boxesDown(QImage &image, const std::array<int, 3> &boxes)
{
    QImage spare(image.size(), image.format());
    for (int box : boxes) {
        boxDown(image, spare, box);
        std::swap(image, spare);
    }
}

// Blurs kept for repaints: keyed by the frozen picture, the boxes and the
// region they cover. A blur's pixel depends only on the frozen desktop, so
// any kept region that holds what is asked serves.
struct KeptBlur {
    qint64 frozenKey;
    std::array<int, 3> boxes;
    QRect region;
    QImage pixels;
};

constexpr qsizetype keptBytesAtMost = 64 << 20;
std::mutex keptLock;
std::deque<KeptBlur> kept;

std::optional<KeptBlur> keptBlur(qint64 frozenKey, const std::array<int, 3> &boxes, const QRect &needed)
{
    const std::lock_guard lock(keptLock);
    for (const KeptBlur &k : kept)
        if (k.frozenKey == frozenKey && k.boxes == boxes && k.region.contains(needed))
            return k;
    return std::nullopt;
}

void keep(KeptBlur blur)
{
    const std::lock_guard lock(keptLock);
    kept.push_front(std::move(blur));
    // The newest stays, however large; older ones go past the budget.
    qsizetype bytes = 0;
    auto k = kept.begin();
    for (; k != kept.end(); ++k) {
        bytes += k->pixels.sizeInBytes();
        if (k != kept.begin() && bytes > keptBytesAtMost)
            break;
    }
    kept.erase(k, kept.end());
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
    // The blocks reaching into `needed`, whole (within the span and the
    // desktop): a block's colour must not depend on what is repainted.
    const int firstColumn = (needed.left() - anchor.x()) / block, lastColumn = (needed.right() - anchor.x()) / block;
    const int firstRow = (needed.top() - anchor.y()) / block, lastRow = (needed.bottom() - anchor.y()) / block;
    const QRect blocks = covered & QRect(anchor + QPoint(firstColumn, firstRow) * block,
                                         QSize(lastColumn - firstColumn + 1, lastRow - firstRow + 1) * block);
    const Pixels pixels = premultipliedPixels(frozen, blocks);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const QRect cell = covered & QRect(anchor + QPoint(column, row) * block, QSize(block, block));
            painter.fillRect(cell, QColor::fromRgba(qUnpremultiply(average(pixels, cell))));
        }
}

std::array<int, 3> gaussianBoxes(double sigma)
{
    // Three boxes of widths w have a variance of sum (w^2 - 1) / 12: take
    // odd widths around the ideal one and as many of the smaller as bring
    // the sum nearest to sigma^2.
    const double ideal = std::sqrt(4 * sigma * sigma + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const int smaller = int(std::lround((12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4)));
    std::array<int, 3> boxes{};
    for (int i = 0; i < 3; ++i)
        boxes[size_t(i)] = i < smaller ? lower : upper;
    return boxes;
}

QImage boxBlurred(const QImage &frozen, const QRect &region, const std::array<int, 3> &boxes)
{
    // Each box reads half its width beyond a pixel: with that margin around
    // the region (or the desktop's border, where the edges repeat anyway)
    // the region's pixels come out as from a blur of the whole desktop.
    int margin = 0;
    for (int box : boxes)
        margin += box / 2;
    const QRect window = region.adjusted(-margin, -margin, margin, margin) & frozen.rect();
    const QImage::Format format =
        frozen.format() == QImage::Format_RGB32 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    QImage image = frozen.copy(window).convertToFormat(format);
    boxesDown(image, boxes);
    image = transposed(image);
    boxesDown(image, boxes);
    return transposed(image).copy(region.translated(-window.topLeft()));
}

void drawBlur(QPainter &painter, const Mark &m, const QImage &frozen, const QRect &area)
{
    const QRect needed = span(m) & frozen.rect() & area;
    if (needed.isEmpty())
        return;
    const std::array<int, 3> boxes = gaussianBoxes(blurRadius(m));
    std::optional<KeptBlur> blur = keptBlur(frozen.cacheKey(), boxes, needed);
    if (!blur) {
        // The whole span at once: the pointer moves that follow repaint
        // other parts of it.
        const QRect region = span(m) & frozen.rect();
        blur = KeptBlur{frozen.cacheKey(), boxes, region, boxBlurred(frozen, region, boxes)};
        keep(*blur);
    }
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(needed.topLeft(), blur->pixels, needed.translated(-blur->region.topLeft()));
}

void forgetBlurs()
{
    const std::lock_guard lock(keptLock);
    kept.clear();
}

} // namespace qorv::marks
