/*
 * Reads and writes PCX pictures. For reading, parseHeader validates the 128-byte header,
 * RunDecoder delivers the planes of one line at a time, and unpackLine turns them into palette
 * indices or colour pixels; the palette is attached last, since for 8-bit pictures it follows the
 * raster. Writing produces only 8-bit planes, one for grey and three for colour, splitting and
 * run-length coding the lines in batches. peek() answers size and format from the header alone.
 */
#include "convert/image_formats.h"

#include "convert/byte_stream.h"
#include "convert/pixel_forms.h"
#include "convert/row_coding.h"

#include <array>
#include <cmath>
#include <vector>

namespace qorv::convert {

namespace {

constexpr int headerSize = 128;
constexpr int paletteTailSize = 769; // marker byte 0x0C and 256 RGB triplets
constexpr std::uint8_t paletteMarker = 0x0C;
// A run byte has its top two bits set, which leaves six for the count.
constexpr int maxRun = 63;

struct PcxHeader {
    bool runLength = true;
    int bitsPerPixel = 0;
    int planes = 0;
    // Bytes per line of a single plane, padding included.
    int bytesPerLine = 0;
    int width = 0;
    int height = 0;
    // Points into the bytes given to parseHeader, so those must outlive every use of the palette.
    const std::uint8_t *palette16 = nullptr; // 16 RGB triplets inside the header
};

bool isSupportedLayout(int bits, int planes)
{
    return (bits == 1 && planes >= 1 && planes <= 4) || ((bits == 2 || bits == 4) && planes == 1)
           || (bits == 8 && (planes == 1 || planes == 3 || planes == 4));
}

bool parseHeader(const std::uint8_t *h, PcxHeader &out)
{
    const int version = h[1];
    // Accepts versions 0 and 2 to 5, and encoding 0 (plain bytes) or 1 (run-length).
    if (h[0] != 0x0A || !(version == 0 || (version >= 2 && version <= 5)) || h[2] > 1)
        return false;
    // The corners are inclusive: xmin 0 and xmax 639 make 640 columns. A reversed window is
    // refused before the unsigned subtraction could wrap.
    const unsigned xmin = u16LE(h + 4), ymin = u16LE(h + 6), xmax = u16LE(h + 8), ymax = u16LE(h + 10);
    if (xmax < xmin || ymax < ymin)
        return false;
    out.runLength = h[2] == 1;
    out.bitsPerPixel = h[3];
    out.planes = h[65];
    out.bytesPerLine = int(u16LE(h + 66));
    out.width = int(xmax - xmin) + 1;
    out.height = int(ymax - ymin) + 1;
    out.palette16 = h + 16;
    // The stated line must hold the full width, or unpackLine would read past its plane. Ten
    // pixels of 1 bit need two bytes: 2 * 8 = 16 is enough, 1 * 8 is not.
    return isSupportedLayout(out.bitsPerPixel, out.planes)
           && qint64(out.bytesPerLine) * 8 >= qint64(out.width) * out.bitsPerPixel;
}

bool isTrueColour(const PcxHeader &h) { return h.bitsPerPixel == 8 && h.planes >= 3; }

QImage::Format formatFor(const PcxHeader &h)
{
    if (!isTrueColour(h))
        return QImage::Format_Indexed8;
    return h.planes == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

bool peekHeader(QIODevice *device, PcxHeader &out, QByteArray &storage)
{
    if (!device)
        return false;
    // Peeking leaves the device position alone. The bytes go into the caller's storage because
    // out.palette16 points into them.
    storage = device->peek(headerSize);
    return storage.size() == headerSize
           && parseHeader(reinterpret_cast<const std::uint8_t *>(storage.constData()), out);
}

// Decoded bytes of the run-length stream. A run may carry over into the next
// line: the format's own description says runs end at each line, but files
// that ignore this exist and lose nothing by being read this way.
class RunDecoder {
public:
    RunDecoder(ByteReader &in, bool runLength) : in_(in), runLength_(runLength) {}

    bool fill(std::uint8_t *dst, qsizetype n)
    {
        if (!runLength_)
            return in_.read(dst, n);
        qsizetype i = 0;
        while (i < n) {
            // A run left over from the previous call is served first. One longer than the space in
            // dst is split, and the rest waits in runLeft_.
            if (runLeft_ > 0) {
                const qsizetype take = std::min<qsizetype>(runLeft_, n - i);
                std::memset(dst + i, runValue_, size_t(take));
                runLeft_ -= int(take);
                i += take;
                continue;
            }
            const int b = in_.next();
            if (b < 0)
                return false;
            if ((b & 0xC0) != 0xC0) {
                dst[i++] = std::uint8_t(b);
                continue;
            }
            const int value = in_.next();
            if (value < 0)
                return false;
            // 0xC5 followed by 0x07 stands for five bytes of 7. A count of 0 produces nothing, and
            // the loop goes on to the next code.
            runLeft_ = b & 0x3F;
            runValue_ = std::uint8_t(value);
        }
        return true;
    }

private:
    ByteReader &in_;
    bool runLength_;
    int runLeft_ = 0;
    std::uint8_t runValue_ = 0;
};

// The 16 colours a display adapter showed when a file's header palette is
// left empty.
constexpr std::array<QRgb, 16> defaultPalette16 = {
    0xff000000, 0xff0000aa, 0xff00aa00, 0xff00aaaa, 0xffaa0000, 0xffaa00aa, 0xffaa5500, 0xffaaaaaa,
    0xff555555, 0xff5555ff, 0xff55ff55, 0xff55ffff, 0xffff5555, 0xffff55ff, 0xffffff55, 0xffffffff,
};

QList<QRgb> headerPalette(const PcxHeader &h)
{
    QList<QRgb> table;
    // Only a palette whose 48 bytes are all zero is replaced; a single non-zero byte keeps the
    // file's own colours.
    bool allZero = true;
    for (int i = 0; i < 48; ++i)
        allZero = allZero && h.palette16[i] == 0;
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t *c = h.palette16 + 3 * i;
        table.append(allZero ? defaultPalette16[size_t(i)] : qRgb(c[0], c[1], c[2]));
    }
    return table;
}

QList<QRgb> greyRamp()
{
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.append(qRgb(i, i, i));
    return table;
}

// The 256-colour palette sits at the very end of the file, after the
// picture; without it (older files) the eight bits are grey levels.
QList<QRgb> tailPalette(QIODevice *device)
{
    // Finding the tail takes a seekable device and at least 128 + 769 = 897 bytes. The seek gives
    // up the current position, so read() calls this only after the last line is decoded.
    if (device->isSequential() || device->size() < headerSize + paletteTailSize
        || !device->seek(device->size() - paletteTailSize))
        return greyRamp();
    const QByteArray tail = device->read(paletteTailSize);
    // The marker is what tells a palette from the last bytes of the picture itself.
    if (tail.size() != paletteTailSize || std::uint8_t(tail[0]) != paletteMarker)
        return greyRamp();
    const auto *p = reinterpret_cast<const std::uint8_t *>(tail.constData()) + 1;
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.append(qRgb(p[3 * i], p[3 * i + 1], p[3 * i + 2]));
    return table;
}

void unpackLine(const PcxHeader &h, const std::uint8_t *line, QImage &image, int y)
{
    const qsizetype bpl = h.bytesPerLine;
    // The planes of a line follow one another, bpl bytes each, in the order red, green, blue,
    // alpha.
    if (isTrueColour(h)) {
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < h.width; ++x) {
            const int alpha = h.planes == 4 ? line[3 * bpl + x] : 255;
            out[x] = qRgba(line[x], line[bpl + x], line[2 * bpl + x], alpha);
        }
        return;
    }
    std::uint8_t *out = image.scanLine(y);
    if (h.bitsPerPixel == 8) {
        std::memcpy(out, line, size_t(h.width));
    } else if (h.bitsPerPixel == 1) {
        for (int x = 0; x < h.width; ++x) {
            int index = 0;
            // Each plane adds one bit to the index, plane 0 the lowest: a pixel set in planes 0
            // and 2 gets 1 + 4 = 5.
            for (int p = 0; p < h.planes; ++p)
                index |= ((line[p * bpl + x / 8] >> (7 - x % 8)) & 1) << p;
            out[x] = std::uint8_t(index);
        }
    } else {
        const int bits = h.bitsPerPixel;
        const int mask = (1 << bits) - 1;
        for (int x = 0; x < h.width; ++x) {
            // Pixels are packed from the top bits down. With 2 bits, pixel 5 starts at bit 10:
            // byte 1, shifted right by 8 - 2 - 2 = 4.
            const int bit = x * bits;
            out[x] = std::uint8_t((line[bit / 8] >> (8 - bits - bit % 8)) & mask);
        }
    }
}

// One plane of a line, run-length encoded into out, which holds at least
// 2 * n bytes; returns the bytes used.
qsizetype encodeLine(const std::uint8_t *data, int n, std::uint8_t *out)
{
    std::uint8_t *o = out;
    int i = 0;
    while (i < n) {
        // Eight bytes at a time while each differs from the next and none
        // needs a count: they are written as they are.
        while (i + 9 <= n) {
            // The second load reaches data[i + 8], hence the bound of nine bytes. XOR gives a zero
            // byte where two neighbours are equal, and v & (v << 1) keeps a byte's top bit only if
            // the bit below it is set too. Either case goes to the slower code below.
            const std::uint64_t v = load64(data + i);
            if (hasZeroByte(v ^ load64(data + i + 1)) || (v & (v << 1) & 0x8080808080808080ull))
                break;
            std::memcpy(o, data + i, 8);
            o += 8;
            i += 8;
        }
        if (i == n)
            break;
        const std::uint8_t v = data[i];
        // Runs stop at 63, so 130 bytes of 7 become FF 07 FF 07 C4 07. The worst case is a lone
        // byte from 0xC0 up, which takes two bytes and sets the size required of out.
        int run = 1;
        while (i + run < n && run < maxRun && data[i + run] == v)
            ++run;
        // A single byte with both top bits set would read as a run count.
        if (run > 1 || (v & 0xC0) == 0xC0)
            *o++ = std::uint8_t(0xC0 | run);
        *o++ = v;
        i += run;
    }
    return o - out;
}

int dotsPerInch(int dotsPerMeter)
{
    const int dpi = int(std::lround(dotsPerMeter * 0.0254));
    // A resolution that is missing or does not fit the header's 16 bits is written as 72.
    return dpi > 0 && dpi <= 0xffff ? dpi : 72;
}

} // namespace

bool PcxCodec::peek(QIODevice *device, QSize &size, QImage::Format &format)
{
    PcxHeader h;
    QByteArray storage;
    if (!peekHeader(device, h, storage))
        return false;
    size = QSize(h.width, h.height);
    format = formatFor(h);
    return true;
}

bool PcxCodec::read(QIODevice *device, QImage *image)
{
    // Lives until the function returns because h.palette16 points into it and headerPalette reads
    // it after the raster.
    std::array<std::uint8_t, headerSize> raw{};
    PcxHeader h;
    if (device->read(reinterpret_cast<char *>(raw.data()), headerSize) != headerSize || !parseHeader(raw.data(), h))
        return false;

    const bool trueColour = isTrueColour(h);
    QImage result;
    if (!QImageIOHandler::allocateImage(QSize(h.width, h.height), formatFor(h), &result))
        return false;

    ByteReader in(device);
    RunDecoder decoder(in, h.runLength);
    // Holds all planes of one line, which the decoder fills in a single call.
    std::vector<std::uint8_t> line(size_t(h.bytesPerLine) * size_t(h.planes));
    for (int y = 0; y < h.height; ++y) {
        if (!decoder.fill(line.data(), qsizetype(line.size())))
            return false;
        unpackLine(h, line.data(), result, y);
    }

    // Two-colour pictures get fixed black and white whatever the header palette says. The others
    // keep as many entries as their indices can reach: 1 bit in 3 planes gives 1 << 3 = 8, 4 bits
    // in one plane gives 16.
    if (h.bitsPerPixel == 8 && h.planes == 1)
        result.setColorTable(tailPalette(device));
    else if (h.bitsPerPixel == 1 && h.planes == 1)
        result.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    else if (!trueColour)
        result.setColorTable(headerPalette(h).mid(0, 1 << (h.bitsPerPixel * h.planes)));
    *image = result;
    return true;
}

bool PcxCodec::write(QIODevice *device, PictureLines &lines)
{
    const bool grey = lines.form() == PixelForm::Grey;
    // Lines are an even number of bytes, counted in 16 bits: 65534 columns
    // at most.
    if (lines.width() > 0xfffe || lines.height() > 0xffff)
        return false;

    const int width = lines.width();
    const int planes = grey ? 1 : 3;
    // Rounds up to an even count: 101 columns take 102 bytes.
    const int bytesPerLine = (width + 1) & ~1;
    ByteWriter out(device);
    out.put(0x0A);
    out.put(5); // version with a 256-colour palette
    out.put(1); // run-length encoded
    out.put(8);
    out.putU16LE(0);
    out.putU16LE(0);
    // The window starts at 0, 0 and its far corner is inclusive, hence one less than the size.
    out.putU16LE(unsigned(width - 1));
    out.putU16LE(unsigned(lines.height() - 1));
    out.putU16LE(unsigned(dotsPerInch(lines.dotsPerMeterX())));
    out.putU16LE(unsigned(dotsPerInch(lines.dotsPerMeterY())));
    for (int i = 0; i < 48 + 1; ++i) // header palette, reserved byte
        out.put(0);
    out.put(std::uint8_t(planes));
    out.putU16LE(unsigned(bytesPerLine));
    // Palette kind: 1 for colour, 2 for grey.
    out.putU16LE(grey ? 2 : 1);
    // 70 bytes are written so far; the remaining 58 complete the header.
    for (int i = 0; i < headerSize - 70; ++i)
        out.put(0);

    // Each plane padded to bytesPerLine with zeros.
    constexpr int batchLines = 64;
    // Zeroed only once: the loop overwrites just the first width bytes of each plane, so a padding
    // byte stays zero through all batches.
    std::vector<std::uint8_t> split(size_t(bytesPerLine) * size_t(planes) * batchLines, 0);
    CodedRows coded;
    for (int first = 0; first < lines.height(); first += batchLines) {
        const int count = std::min(batchLines, lines.height() - first);
        for (int i = 0; i < count; ++i) {
            const std::uint8_t *line = lines.next();
            if (!line)
                return false;
            // Plane p of line i lies at row i * planes + p, the same numbering the coding and
            // writing below use.
            std::uint8_t *r = split.data() + qsizetype(i) * planes * bytesPerLine;
            if (grey) {
                std::memcpy(r, line, size_t(width));
                continue;
            }
            const auto *pixels = reinterpret_cast<const QRgb *>(line);
            std::uint8_t *g = r + bytesPerLine, *b = g + bytesPerLine;
            for (int x = 0; x < width; ++x) {
                r[x] = std::uint8_t(pixels[x] >> 16);
                g[x] = std::uint8_t(pixels[x] >> 8);
                b[x] = std::uint8_t(pixels[x]);
            }
        }
        // Each plane of each line is coded on its own, so no run crosses into the next one. The
        // capacity of twice bytesPerLine is what encodeLine asks for.
        codeRows(count * planes, 2 * qsizetype(bytesPerLine), coded, [&](int r, std::uint8_t *into) {
            return encodeLine(split.data() + qsizetype(r) * bytesPerLine, bytesPerLine, into);
        });
        for (int r = 0; r < count * planes; ++r)
            out.write(coded.row(r), coded.used[size_t(r)]);
    }
    // A grey ramp as the 256-colour tail, so that each sample used as an index shows its own grey
    // level. tailPalette finds it by the same marker.
    if (grey) {
        out.put(paletteMarker);
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c)
                out.put(std::uint8_t(i));
    }
    return out.flush();
}

} // namespace qorv::convert
