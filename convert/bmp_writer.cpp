#include "convert/bmp_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace qorv::convert {

namespace {

constexpr qint64 fileHeaderSize = 14;
constexpr qint64 infoHeaderSize = 40;
constexpr qint64 greyPaletteSize = 256 * 4;
constexpr qint64 blockTarget = qint64(1) << 20;

void putU16LE(std::uint8_t *p, unsigned v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

void putU32LE(std::uint8_t *p, std::uint32_t v)
{
    putU16LE(p, v & 0xffff);
    putU16LE(p + 2, v >> 16);
}

// A picture whose file names no resolution carries the one every new
// QImage gets; written through a decoded picture it would have had that.
std::uint32_t resolution(int dotsPerMeter)
{
    return std::uint32_t(dotsPerMeter > 0 ? dotsPerMeter : QImage(1, 1, QImage::Format_Mono).dotsPerMeterX());
}

// QRgb in memory is B, G, R, A on little-endian machines, which is the
// order BMP wants: each pixel is stored as four bytes and the next one
// overwrites the fourth. The last pixel is stored byte by byte so that
// nothing past the row's own bytes is touched.
void toBgr(const std::uint8_t *line, int width, std::uint8_t *out)
{
    const auto *px = reinterpret_cast<const QRgb *>(line);
    for (int x = 0; x < width - 1; ++x, out += 3) {
        const std::uint32_t c = px[x];
        std::memcpy(out, &c, 4);
    }
    const QRgb last = px[width - 1];
    out[0] = std::uint8_t(last);
    out[1] = std::uint8_t(last >> 8);
    out[2] = std::uint8_t(last >> 16);
}

} // namespace

BmpOutcome writeBmp(QIODevice &device, PictureLines &lines)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "toBgr() reads QRgb as bytes");
    const bool grey = lines.form() == PixelForm::Grey;
    const int width = lines.width();
    const int height = lines.height();
    const qint64 rowBytes = (qint64(width) * (grey ? 1 : 3) + 3) & ~qint64(3);
    const qint64 pixelsAt = fileHeaderSize + infoHeaderSize + (grey ? greyPaletteSize : 0);
    const qint64 fileSize = pixelsAt + rowBytes * height;
    if (width <= 0 || height <= 0 || fileSize > std::numeric_limits<std::uint32_t>::max())
        return BmpOutcome::EncoderFailed;

    std::vector<std::uint8_t> header(size_t(pixelsAt), 0);
    std::uint8_t *h = header.data();
    h[0] = 'B';
    h[1] = 'M';
    putU32LE(h + 2, std::uint32_t(fileSize));
    putU32LE(h + 10, std::uint32_t(pixelsAt));
    putU32LE(h + 14, std::uint32_t(infoHeaderSize));
    putU32LE(h + 18, std::uint32_t(width));
    putU32LE(h + 22, std::uint32_t(height)); // positive: bottom row first
    putU16LE(h + 26, 1);                     // planes
    putU16LE(h + 28, grey ? 8 : 24);
    putU32LE(h + 30, 0);                     // no compression
    putU32LE(h + 34, std::uint32_t(rowBytes * height));
    putU32LE(h + 38, resolution(lines.dotsPerMeterX()));
    putU32LE(h + 42, resolution(lines.dotsPerMeterY()));
    if (grey) {
        putU32LE(h + 46, 256); // colours used
        putU32LE(h + 50, 256); // all of them important
        for (int i = 0; i < 256; ++i)
            std::memset(h + pixelsAt - greyPaletteSize + 4 * i, i, 3); // B, G, R; the fourth byte stays 0
    }
    if (device.write(reinterpret_cast<const char *>(h), pixelsAt) != pixelsAt)
        return BmpOutcome::DeviceFailed;

    // The padding at the end of every row is never written by the
    // conversions below and stays zero.
    const int blockRows = int(std::clamp<qint64>(blockTarget / rowBytes, 1, height));
    std::vector<std::uint8_t> block(size_t(rowBytes * blockRows), 0);
    for (int top = 0; top < height; top += blockRows) {
        const int rows = std::min(blockRows, height - top);
        for (int i = 0; i < rows; ++i) {
            const std::uint8_t *line = lines.next();
            if (!line)
                return BmpOutcome::EncoderFailed;
            std::uint8_t *row = block.data() + (rows - 1 - i) * rowBytes;
            if (grey)
                std::memcpy(row, line, size_t(width));
            else
                toBgr(line, width, row);
        }
        // The block's bottom row is picture line top + rows - 1.
        const qint64 at = pixelsAt + qint64(height - top - rows) * rowBytes;
        const qint64 bytes = qint64(rows) * rowBytes;
        if (!device.seek(at) || device.write(reinterpret_cast<const char *>(block.data()), bytes) != bytes)
            return BmpOutcome::DeviceFailed;
    }
    return BmpOutcome::Written;
}

} // namespace qorv::convert
