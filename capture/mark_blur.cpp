// The blur: three box blurs in a row, close to a Gaussian, on premultiplied
// 32-bit pixels as the screen is grabbed (RGB32 is the same bytes with an
// opaque alpha), so that a translucent pixel weighs rightly.
#include "capture/mark_filters.h"
#include "capture/mark_render.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <mutex>

namespace qorv::marks {
namespace {

// Rows of 32-bit pixels in memory, read in place: a part of a picture or
// a scratch buffer.
struct Rows {
    const uchar *bits;
    qsizetype stride;
    int width, height;

    const uchar *row(int y) const { return bits + y * stride; }
};

Rows rowsOf(const QImage &image, const QRect &part)
{
    return {image.constBits() + part.y() * image.bytesPerLine() + part.x() * 4, image.bytesPerLine(), part.width(),
            part.height()};
}

// Pixels between the passes. Left uninitialised: every pass writes all of
// its target before the next reads it.
struct Scratch {
    std::unique_ptr<uchar[]> bits;
    int width, height;

    Scratch(int w, int h)
        : bits(new uchar[size_t(w) * size_t(h) * 4])
        , width(w)
        , height(h)
    {
    }
    // The same memory seen as other rows, never more pixels than it holds.
    void reshape(int w, int h)
    {
        width = w;
        height = h;
    }
    Rows rows() const { return {bits.get(), qsizetype(width) * 4, width, height}; }
    qsizetype stride() const { return qsizetype(width) * 4; }
};

// One box pass down every column at once: each byte becomes the mean of the
// `box` bytes centred on it in its column, the first and last rows repeated
// past the edges. Row by row with a sum per byte, loops the compiler turns
// into vector code.
void boxDown(const Rows &source, uchar *out, qsizetype outStride, int box)
{
    const int bytes = source.width * 4, last = source.height - 1, radius = box / 2;
    // The mean by a multiplication in single precision: exact to the level
    // for sums this small, and vector code on any x86-64 (SSE2 has no
    // 32-bit integer multiplication).
    const float scale = 1.0f / float(box);
    const auto row = [&](int y) { return source.row(std::clamp(y, 0, last)); };
    std::vector<quint32> sums(size_t(bytes), 0);
    quint32 *sum = sums.data();
    for (int y = -radius; y <= radius; ++y) {
        const uchar *in = row(y);
        for (int x = 0; x < bytes; ++x)
            sum[x] += in[x];
    }
    for (int y = 0; y <= last; ++y, out += outStride) {
        for (int x = 0; x < bytes; ++x)
            out[x] = uchar(float(sum[x]) * scale + 0.5f);
        const uchar *entering = row(y + radius + 1), *leaving = row(y - radius);
        for (int x = 0; x < bytes; ++x)
            sum[x] += quint32(entering[x]) - quint32(leaving[x]);
    }
}

// The three passes down the columns of `source`, ending in `a`; `b` is
// spare. Both hold the source's size.
void boxesDown(const Rows &source, Scratch &a, Scratch &b, const std::array<int, 3> &boxes)
{
    boxDown(source, a.bits.get(), a.stride(), boxes[0]);
    boxDown(a.rows(), b.bits.get(), b.stride(), boxes[1]);
    boxDown(b.rows(), a.bits.get(), a.stride(), boxes[2]);
}

// Rows `first` to `first + count - 1` of `source` written as columns: the
// passes across run as passes down, on the rows still needed.
void transposeBand(const Rows &source, int first, int count, uchar *out, qsizetype outStride)
{
    const int width = source.width;
    // Tiles that stay in the cache on both sides of the swap.
    constexpr int tile = 32;
    for (int ty = 0; ty < count; ty += tile)
        for (int tx = 0; tx < width; tx += tile) {
            const int yEnd = std::min(ty + tile, count), xEnd = std::min(tx + tile, width);
            for (int y = ty; y < yEnd; ++y) {
                const QRgb *line = reinterpret_cast<const QRgb *>(source.row(first + y));
                for (int x = tx; x < xEnd; ++x)
                    reinterpret_cast<QRgb *>(out + x * outStride)[y] = line[x];
            }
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

// The kept blur of this desktop and these boxes that holds the most of
// `needed`, or none.
std::optional<KeptBlur> keptBlur(qint64 frozenKey, const std::array<int, 3> &boxes, const QRect &needed)
{
    const std::lock_guard lock(keptLock);
    const KeptBlur *best = nullptr;
    qint64 bestArea = 0;
    for (const KeptBlur &k : kept) {
        if (k.frozenKey != frozenKey || k.boxes != boxes)
            continue;
        const QRect common = k.region & needed;
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            best = &k;
            bestArea = area;
        }
    }
    return best ? std::optional<KeptBlur>(*best) : std::nullopt;
}

// The blur of `region`: what a kept one holds of it copied, the rest
// computed. A blur's pixel is the same whatever region it is computed in, so
// a blur dragged larger computes only the strips it grew by.
KeptBlur blurOf(const QImage &frozen, const QRect &region, const std::array<int, 3> &boxes,
                const std::optional<KeptBlur> &known)
{
    if (!known)
        return {frozen.cacheKey(), boxes, region, boxBlurred(frozen, region, boxes)};
    QImage pixels(region.size(), known->pixels.format());
    QPainter p(&pixels);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect common = known->region & region;
    p.drawImage(common.topLeft() - region.topLeft(), known->pixels, common.translated(-known->region.topLeft()));
    for (const QRect &strip : QRegion(region) - QRegion(common))
        p.drawImage(strip.topLeft() - region.topLeft(), boxBlurred(frozen, strip, boxes));
    p.end();
    return {frozen.cacheKey(), boxes, region, std::move(pixels)};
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
    // Read in place when the desktop holds premultiplied pixels.
    const bool inPlace =
        frozen.format() == QImage::Format_RGB32 || frozen.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage::Format format = inPlace ? frozen.format() : QImage::Format_ARGB32_Premultiplied;
    const QImage converted = inPlace ? QImage() : frozen.copy(window).convertToFormat(format);
    const Rows source = inPlace ? rowsOf(frozen, window) : rowsOf(converted, converted.rect());
    // Down the columns first; then only the region's rows are still needed
    // across, and of those only the region's columns in the end. Two
    // buffers serve all passes: large pictures cost page faults.
    Scratch a(window.width(), window.height()), b(window.width(), window.height());
    boxesDown(source, a, b, boxes);
    b.reshape(region.height(), window.width());
    transposeBand(a.rows(), region.top() - window.top(), region.height(), b.bits.get(), b.stride());
    a.reshape(region.height(), window.width());
    boxesDown(b.rows(), a, b, boxes);
    QImage blurred(region.size(), format);
    transposeBand(a.rows(), region.left() - window.left(), region.width(), blurred.bits(), blurred.bytesPerLine());
    return blurred;
}

void drawBlur(QPainter &painter, const Mark &m, const QImage &frozen, const QRect &area)
{
    const QRect needed = span(m) & frozen.rect() & area;
    if (needed.isEmpty())
        return;
    const std::array<int, 3> boxes = gaussianBoxes(blurRadius(m));
    std::optional<KeptBlur> blur = keptBlur(frozen.cacheKey(), boxes, needed);
    if (!blur || !blur->region.contains(needed)) {
        // The whole span at once: the pointer moves that follow repaint
        // other parts of it.
        blur = blurOf(frozen, span(m) & frozen.rect(), boxes, blur);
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
