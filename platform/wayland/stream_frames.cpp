/*
 * Turns stream buffers into pictures and pointer positions. frameOf() checks a buffer and returns
 * a view into its memory, and cursorOf() reads the pointer from the same buffer's metadata.
 * composeRegion() copies the monitors' views into one image, while pointerFrom() settles on one
 * position among the monitors' sightings. A FrameView owns nothing, so the buffer behind it must
 * stay mapped until composeRegion() has returned. No state is kept between calls.
 */
#include "platform/wayland/stream_frames.h"

#include <QRegion>

#include <spa/buffer/buffer.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/raw.h>

#include <cstring>

namespace qorv::platform {
namespace {

struct Channels {
    int r, g, b; // byte index of each colour within a pixel
};

Channels channelsOf(PixelLayout l)
{
    switch (l) {
    case PixelLayout::BGRx:
    case PixelLayout::BGRA: return {2, 1, 0};
    case PixelLayout::RGBx:
    case PixelLayout::RGBA: return {0, 1, 2};
    case PixelLayout::xRGB:
    case PixelLayout::ARGB: return {1, 2, 3};
    case PixelLayout::xBGR:
    case PixelLayout::ABGR: return {3, 2, 1};
    }
    // Reached only by a value outside the enumerators, since each of those returns above.
    return {2, 1, 0};
}

bool isMemoryLayoutOfRgb32(PixelLayout l)
{
    // RGB32 is 0xffRRGGBB in a native 32-bit word: B, G, R, x in memory on a
    // little-endian machine.
    return (l == PixelLayout::BGRx || l == PixelLayout::BGRA) && Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
}

// `count` pixels starting at `src`, every `step` source pixels, into `dst`.
void convertRow(const uchar *src, int count, const int *columns, PixelLayout layout, QRgb *dst)
{
    // Without a column table the pixels are consecutive, and in this layout each word needs only
    // its top byte set.
    if (!columns && isMemoryLayoutOfRgb32(layout)) {
        // One pass: whatever the padding byte held, the pixel is opaque.
        for (int i = 0; i < count; ++i) {
            uint32_t v;
            // Copied rather than read through a cast pointer, because src is a byte pointer with
            // no promise of 32-bit alignment.
            std::memcpy(&v, src + size_t(i) * 4, 4);
            dst[i] = v | 0xff000000u;
        }
        return;
    }
    const Channels c = channelsOf(layout);
    for (int i = 0; i < count; ++i) {
        // Table entries are pixel indexes counted from src, so a caller that passes a table must
        // pass the start of the frame's row, not of the part.
        const uchar *p = src + (columns ? columns[i] : i) * 4;
        dst[i] = qRgb(p[c.r], p[c.g], p[c.b]);
    }
}

} // namespace

std::optional<PixelLayout> pixelLayoutOf(uint32_t f)
{
    switch (f) {
    case SPA_VIDEO_FORMAT_BGRx: return PixelLayout::BGRx;
    case SPA_VIDEO_FORMAT_BGRA: return PixelLayout::BGRA;
    case SPA_VIDEO_FORMAT_RGBx: return PixelLayout::RGBx;
    case SPA_VIDEO_FORMAT_RGBA: return PixelLayout::RGBA;
    case SPA_VIDEO_FORMAT_xRGB: return PixelLayout::xRGB;
    case SPA_VIDEO_FORMAT_ARGB: return PixelLayout::ARGB;
    case SPA_VIDEO_FORMAT_xBGR: return PixelLayout::xBGR;
    case SPA_VIDEO_FORMAT_ABGR: return PixelLayout::ABGR;
    default: return std::nullopt;
    }
}

std::vector<uint32_t> offeredVideoFormats()
{
    // Each format offered here has a case in pixelLayoutOf(); one added only here could be
    // negotiated and then yield no layout.
    return {SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA,
            SPA_VIDEO_FORMAT_xRGB, SPA_VIDEO_FORMAT_ARGB, SPA_VIDEO_FORMAT_xBGR, SPA_VIDEO_FORMAT_ABGR};
}

std::optional<FrameView> frameOf(const spa_buffer *buffer, QSize size, PixelLayout layout)
{
    if (!buffer || buffer->n_datas < 1 || size.isEmpty())
        return std::nullopt;
    auto *header = static_cast<const spa_meta_header *>(
        spa_buffer_find_meta_data(buffer, SPA_META_Header, sizeof(spa_meta_header)));
    if (header && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED))
        return std::nullopt;
    const spa_data &d = buffer->datas[0];
    // Only memory we can read directly; a GPU buffer is never asked for.
    if (!d.data || !d.chunk || (d.type != SPA_DATA_MemPtr && d.type != SPA_DATA_MemFd))
        return std::nullopt;
    // A buffer sent only to move the pointer carries no picture.
    if (d.chunk->size == 0 || (d.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) || d.maxsize == 0)
        return std::nullopt;
    // Sizes are 64-bit so that stride times height cannot overflow an int. A chunk without a
    // positive stride counts as tightly packed: 1920 pixels make rows of 7680 bytes.
    const int64_t rowBytes = int64_t(size.width()) * 4;
    const int64_t stride = d.chunk->stride > 0 ? d.chunk->stride : rowBytes;
    if (stride < rowBytes)
        return std::nullopt;
    // The offset wraps at the buffer's size; maxsize was checked to be non-zero above, so the
    // division is defined.
    const int64_t offset = d.chunk->offset % d.maxsize;
    // The last row needs only its pixels, not a full stride: 100 x 50 pixels with a stride of 512
    // take 512 * 49 + 400 = 25488 bytes after the offset.
    if (offset + stride * (size.height() - 1) + rowBytes > int64_t(d.maxsize))
        return std::nullopt;
    return FrameView{static_cast<const uchar *>(d.data) + offset, size.width(), size.height(), int(stride), layout};
}

std::optional<QPoint> cursorOf(const spa_buffer *buffer)
{
    if (!buffer)
        return std::nullopt;
    auto *cursor = static_cast<const spa_meta_cursor *>(
        spa_buffer_find_meta_data(buffer, SPA_META_Cursor, sizeof(spa_meta_cursor)));
    if (!cursor || !spa_meta_cursor_is_valid(cursor))
        return std::nullopt;
    return QPoint(cursor->position.x, cursor->position.y);
}

uint32_t cursorMetaSize(int side)
{
    // For a side of 64 the bitmap's pixels add 64 * 64 * 4 = 16384 bytes to the two structs.
    return uint32_t(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) + size_t(side) * size_t(side) * 4);
}

std::optional<QPoint> pointerFrom(const std::vector<CursorSighting> &sightings)
{
    const CursorSighting *best = nullptr;
    bool bestInside = false;
    for (const CursorSighting &s : sightings) {
        const QSize size = s.streamSize.isEmpty() ? s.area.size() : s.streamSize;
        const bool inside = QRect(QPoint(0, 0), size).contains(s.position);
        // Being inside its own stream outranks the stamp: a sighting inside with stamp 5 beats one
        // outside with stamp 9. The stamp decides only between two of the same kind, and on equal
        // stamps the earlier entry stays.
        if (!best || (inside && !bestInside) || (inside == bestInside && s.stamp > best->stamp)) {
            best = &s;
            bestInside = inside;
        }
    }
    if (!best)
        return std::nullopt;
    // Scales stream pixels to screen units: position (1000, 500) in a 2560 x 1440 stream, shown on
    // a 1280 x 720 area at (1920, 0), becomes (2420, 250). qMax keeps the division defined when
    // both the stream size and the area are empty.
    const QSize size = best->streamSize.isEmpty() ? best->area.size() : best->streamSize;
    return best->area.topLeft()
        + QPoint(int(int64_t(best->position.x()) * best->area.width() / qMax(1, size.width())),
                 int(int64_t(best->position.y()) * best->area.height() / qMax(1, size.height())));
}

namespace {

// Takes the areas of monitors that have a frame away from the region; a gap between monitors, or
// one without a frame, leaves a remainder and gives false.
bool coveredBy(const std::vector<MonitorPicture> &monitors, const QRect &region)
{
    QRegion shown;
    for (const MonitorPicture &m : monitors)
        if (m.frame)
            shown += m.area;
    return (QRegion(region) - shown).isEmpty();
}

} // namespace

QImage composeRegion(const std::vector<MonitorPicture> &monitors, const QRect &region)
{
    if (region.isEmpty())
        return {};
    QImage out;
    std::vector<int> columns;
    for (const MonitorPicture &m : monitors) {
        const QRect part = region.intersected(m.area);
        if (!m.frame || part.isEmpty())
            continue;
        // Allocated only at the first monitor that contributes, so the image stays null when none
        // does. Its pixels start undefined, hence the coverage check.
        if (out.isNull()) {
            out = QImage(region.size(), QImage::Format_RGB32);
            // Black where no monitor shows anything; a region the monitors
            // cover is written whole below.
            if (!coveredBy(monitors, region))
                out.fill(Qt::black);
        }
        const FrameView &f = *m.frame;
        // A monitor whose frame is not at its size in screen units (a scale
        // factor) is sampled at the nearest frame pixel.
        const bool sameSize = f.width == m.area.width() && f.height == m.area.height();
        if (!sameSize) {
            columns.resize(size_t(part.width()));
            // Counted from the monitor's left edge: with a 1920-pixel frame on a 1280-unit area,
            // column 100 reads frame pixel 150. The offset stays below the area's width, so the
            // index stays below the frame's.
            for (int i = 0; i < part.width(); ++i)
                columns[size_t(i)] = int(int64_t(part.x() + i - m.area.x()) * f.width / m.area.width());
        }
        for (int y = part.top(); y <= part.bottom(); ++y) {
            const int fy = sameSize ? y - m.area.y() : int(int64_t(y - m.area.y()) * f.height / m.area.height());
            const uchar *row = f.data + int64_t(fy) * f.stride;
            auto *dst = reinterpret_cast<QRgb *>(out.scanLine(y - region.y())) + (part.x() - region.x());
            if (sameSize)
                convertRow(row + int64_t(part.x() - m.area.x()) * 4, part.width(), nullptr, f.layout, dst);
            else
                convertRow(row, part.width(), columns.data(), f.layout, dst);
        }
    }
    return out;
}

} // namespace qorv::platform
