/*
 * Walks the directory, loading each picture in turn, measuring it from its own header and keeping
 * the best so far; only that one is decoded afterwards. The PNG signature decides both how a
 * picture is measured and how it is decoded. decodeBitmap relies on measure having passed the data
 * first, since it reads the 40-byte header without checking that it is there. One bad directory
 * entry or unmeasurable picture refuses the whole file, even when a better one was already found.
 * The caller's image is assigned only on success.
 */
#include "convert/icon_reader.h"

#include "convert/byte_stream.h"
#include "convert/conversion_service.h"

#include <QBuffer>
#include <QImageReader>

#include <cstdlib>
#include <new>

namespace qorv::convert {

namespace {

constexpr int headerSize = 6;
constexpr int entrySize = 16;
constexpr int bitmapHeaderSize = 40;

std::uint32_t u32LE(const std::uint8_t *p) { return std::uint32_t(u16LE(p)) | std::uint32_t(u16LE(p + 2)) << 16; }
std::int32_t s32LE(const std::uint8_t *p) { return std::int32_t(u32LE(p)); }

bool isPng(const QByteArray &data) { return data.startsWith("\x89PNG\r\n\x1a\n"); }

// Empty data stands for nothing chosen yet; a measured entry is never empty, because measure
// refuses short data.
struct Entry {
    QByteArray data;
    qint64 area = 0;
    int bits = 0;
};

// Size and depth from the picture itself rather than the directory, which
// says 0 for 256 and often nothing about depth.
bool measure(Entry &e)
{
    const auto *p = reinterpret_cast<const std::uint8_t *>(e.data.constData());
    if (isPng(e.data)) {
        if (e.data.size() < 26)
            return false;
        // Channels by PNG colour type, 0 for types that do not exist: depth 8 with type 6 gives 8
        // * 4 = 32 bits.
        static constexpr int channels[] = {1, 0, 3, 1, 2, 0, 4};
        e.area = qint64(u32BE(p + 16)) * u32BE(p + 20);
        e.bits = p[25] <= 6 ? p[24] * channels[p[25]] : 0;
        return true;
    }
    if (e.data.size() < bitmapHeaderSize || u32LE(p) < std::uint32_t(bitmapHeaderSize))
        return false;
    // The height counts the transparency mask below the picture too.
    e.area = qint64(std::abs(qint64(s32LE(p + 4)))) * (std::abs(qint64(s32LE(p + 8))) / 2);
    e.bits = int(u16LE(p + 14));
    return true;
}

// A bitmap picture of 1, 4, 8, 24 or 32 bits (uncompressed), bottom line
// first, followed by its transparency mask.
bool decodeBitmap(const QByteArray &data, QImage &image)
{
    const auto *p = reinterpret_cast<const std::uint8_t *>(data.constData());
    const qint64 size = data.size();
    const std::uint32_t headerBytes = u32LE(p);
    // A stored height of 64 means 32 lines of picture. A negative one (top line first) is refused
    // below.
    const qint64 width = s32LE(p + 4), height = s32LE(p + 8) / 2;
    const int bits = int(u16LE(p + 14));
    const std::uint32_t compression = u32LE(p + 16);
    if (width <= 0 || height <= 0 || width > 0xffff || height > 0xffff || compression != 0
        || !(bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32) || headerBytes > size)
        return false;
    // A count of 0 means a full palette, so 16 entries at 4 bits.
    const qint64 colours = bits <= 8 ? (u32LE(p + 32) ? qint64(u32LE(p + 32)) : qint64(1) << bits) : 0;
    if (colours > 256)
        return false;
    const qint64 paletteAt = headerBytes, pixelsAt = paletteAt + 4 * colours;
    // Rows are padded to 4 bytes: 17 pixels at 4 bits are 68 bits, so 12 bytes, and 4 bytes in the
    // mask.
    const qint64 rowBytes = (width * bits + 31) / 32 * 4, maskRowBytes = (width + 31) / 32 * 4;
    const qint64 maskAt = pixelsAt + rowBytes * height;
    // Old files may lack the mask of a 32-bit picture; it is not used.
    if (maskAt + (bits == 32 ? 0 : maskRowBytes * height) > size)
        return false;
    if (!QImageIOHandler::allocateImage(QSize(int(width), int(height)), QImage::Format_ARGB32, &image))
        return false;
    for (qint64 row = 0; row < height; ++row) {
        const std::uint8_t *in = p + pixelsAt + row * rowBytes;
        const std::uint8_t *mask = p + maskAt + row * maskRowBytes;
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(int(height - 1 - row)));
        for (qint64 x = 0; x < width; ++x) {
            QRgb c;
            if (bits >= 24) {
                const std::uint8_t *px = in + x * (bits / 8);
                c = qRgba(px[2], px[1], px[0], bits == 32 ? px[3] : 255);
            } else {
                const qint64 bit = x * bits;
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 3 starts at bit 12,
                // so byte 1 is shifted by 0 and its low half taken.
                const int index = (in[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
                // A palette may be shorter than the depth allows; an index past it would read
                // pixel bytes as a colour.
                if (index >= colours)
                    return false;
                const std::uint8_t *entry = p + paletteAt + 4 * index;
                c = qRgb(entry[2], entry[1], entry[0]);
            }
            // A set mask bit clears the alpha and keeps the colour.
            if (bits != 32 && (mask[x / 8] >> (7 - x % 8)) & 1)
                c &= 0x00ffffffu;
            out[x] = c;
        }
    }
    return true;
}

} // namespace

// The header is read from the current position but pictures are sought by absolute offset, so the
// device must be seekable and at its start.
std::int32_t readIcon(QIODevice *device, qint64 memoryLimit, QImage &image)
{
    const QByteArray header = device->read(headerSize);
    if (header.size() != headerSize)
        return result::unreadableSource;
    const int count = int(u16LE(reinterpret_cast<const std::uint8_t *>(header.constData()) + 4));
    const QByteArray directory = device->read(entrySize * qint64(count));
    if (count == 0 || directory.size() != entrySize * count)
        return result::unreadableSource;
    Entry best;
    for (int i = 0; i < count; ++i) {
        const auto *e = reinterpret_cast<const std::uint8_t *>(directory.constData()) + entrySize * i;
        const qint64 bytes = u32LE(e + 8), offset = u32LE(e + 12);
        // Checked before reading, so a length beyond the file's end never reaches read().
        if (offset + bytes > device->size() || !device->seek(offset))
            return result::unreadableSource;
        Entry entry;
        entry.data = device->read(bytes);
        if (entry.data.size() != bytes || !measure(entry))
            return result::unreadableSource;
        if (best.data.isEmpty() || entry.area > best.area || (entry.area == best.area && entry.bits > best.bits))
            best = entry;
    }
    // Four bytes a pixel, as decodeBitmap allocates.
    if (best.area * 4 > memoryLimit)
        return result::sourceTooLarge;
    try {
        QImage picture;
        if (isPng(best.data)) {
            QBuffer buffer(&best.data);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, "png");
            picture = reader.read();
        } else if (!decodeBitmap(best.data, picture)) {
            return result::unreadableSource;
        }
        if (picture.isNull())
            return result::unreadableSource;
        image = picture;
    } catch (const std::bad_alloc &) {
        return result::sourceTooLarge;
    }
    return result::written;
}

} // namespace qorv::convert
