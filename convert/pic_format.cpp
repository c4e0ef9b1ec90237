/*
 * Reads and writes PIC pictures, whose lines are stored as a chain of packets, each carrying some
 * of the colour channels. Both ways into reading parse the header from peeked bytes, so asking for
 * the size leaves the device where it was. Decoding expands one packet of a line into a packed
 * byte buffer, then merges those bytes into the line's QRgb pixels before the next packet is read.
 * Encoding goes the other way: each line is split into RGB bytes and, for the RGBA form, alpha
 * bytes, and each part is run-length coded separately.
 */
#include "convert/image_formats.h"

#include "convert/byte_stream.h"
#include "convert/pixel_forms.h"

#include <bit>
#include <vector>

namespace qorv::convert {

namespace {

constexpr std::uint32_t picMagic = 0x5380F634;
constexpr int headerSize = 104;
constexpr int packetSize = 4;
constexpr int maxPackets = 8;
constexpr std::uint8_t channelBits[4] = {0x80, 0x40, 0x20, 0x10}; // red, green, blue, alpha
constexpr std::uint8_t alphaBit = 0x10;
enum Encoding : std::uint8_t { Uncompressed = 0, PureRunLength = 1, MixedRunLength = 2 };

struct Packet {
    std::uint8_t encoding;
    std::uint8_t channels; // mask of channelBits
    int bytesPerPixel;
};

struct PicHeader {
    int width = 0;
    int height = 0;
    std::vector<Packet> packets;
    bool hasAlpha = false;
};

// Parses what is there; needs the header and at least the packets it
// announces.
bool parseHeader(const std::uint8_t *h, qsizetype available, PicHeader &out)
{
    // The length test comes first because the other two read inside the fixed header; it also
    // guarantees room for the first packet.
    if (available < headerSize + packetSize || u32BE(h) != picMagic || std::memcmp(h + 88, "PICT", 4) != 0)
        return false;
    out.width = int(u16BE(h + 92));
    out.height = int(u16BE(h + 94));
    if (out.width == 0 || out.height == 0)
        return false;
    out.packets.clear();
    out.hasAlpha = false;
    bool chained = true;
    // A nonzero first byte in a packet announces another one after it. The chain has to end within
    // the available bytes and within maxPackets, otherwise the header is refused.
    for (qsizetype at = headerSize; chained; at += packetSize) {
        if (at + packetSize > available || out.packets.size() == maxPackets)
            return false;
        const std::uint8_t *p = h + at;
        chained = p[0] != 0;
        // Only 8-bit channels are decoded, and at least one known channel bit must be set. With
        // the low four bits refused, the channel count below is 1 to 4, which the four-byte
        // buffers of the decoder rely on.
        if (p[1] != 8 || p[2] > MixedRunLength || (p[3] & 0xF0) == 0 || (p[3] & 0x0F) != 0)
            return false;
        // The number of set bits is the number of bytes a pixel takes in this packet: 0xE0 gives
        // 3, 0x10 gives 1.
        out.packets.push_back({p[2], p[3], std::popcount(unsigned(p[3]))});
        out.hasAlpha = out.hasAlpha || (p[3] & alphaBit);
    }
    return true;
}

bool peekHeader(QIODevice *device, PicHeader &out)
{
    if (!device)
        return false;
    // Enough for the longest accepted chain, 104 + 8 * 4 = 136 bytes. A shorter file is fine as
    // long as its own chain ends within what was peeked.
    const QByteArray raw = device->peek(headerSize + packetSize * maxPackets);
    return parseHeader(reinterpret_cast<const std::uint8_t *>(raw.constData()), raw.size(), out);
}

// Copies count literal pixels to position filled and advances it. The width test precedes the
// read, so a count that is too large cannot write past the line buffer.
bool readPixels(ByteReader &in, std::uint8_t *dst, int count, int n, int &filled, int width)
{
    if (filled + count > width || !in.read(dst + qsizetype(filled) * n, qsizetype(count) * n))
        return false;
    filled += count;
    return true;
}

bool repeatPixel(ByteReader &in, std::uint8_t *dst, int count, int n, int &filled, int width)
{
    std::uint8_t pixel[4];
    // A count of zero is refused because it would add no pixel to the line.
    if (count == 0 || filled + count > width || !in.read(pixel, n))
        return false;
    for (int k = 0; k < count; ++k, ++filled)
        std::memcpy(dst + qsizetype(filled) * n, pixel, size_t(n));
    return true;
}

// One line of one packet: width pixels of n bytes each. Runs never cross
// the end of a line.
bool decodeLine(ByteReader &in, const Packet &packet, std::uint8_t *dst, int width)
{
    const int n = packet.bytesPerPixel;
    int filled = 0;
    if (packet.encoding == Uncompressed)
        return readPixels(in, dst, width, n, filled, width);
    // Each pass handles one run or one literal group and continues until the line is exactly full;
    // input that ends early or a count that overshoots fails the line.
    while (filled < width) {
        const int c = in.next();
        if (c < 0)
            return false;
        bool ok = false;
        if (packet.encoding == PureRunLength) {
            ok = repeatPixel(in, dst, c, n, filled, width);
        } else if (c < 128) {
            // Counts 0 to 127 mean 1 to 128 literal pixels.
            ok = readPixels(in, dst, c + 1, n, filled, width);
        } else if (c > 128) {
            // Counts 129 to 255 mean 2 to 128 repeats, so 130 repeats the next pixel 3 times.
            ok = repeatPixel(in, dst, c - 127, n, filled, width);
        } else {
            // 128 is followed by a 16-bit count, high byte first: 1 then 44 gives 300 repeats.
            const int hi = in.next();
            const int lo = in.next();
            ok = hi >= 0 && lo >= 0 && repeatPixel(in, dst, hi << 8 | lo, n, filled, width);
        }
        if (!ok)
            return false;
    }
    return true;
}

// Merges a packet's bytes into the line, taking them in the order red, green, blue, alpha.
// Channels the packet lacks keep what an earlier packet or the initial fill put there.
void placePacket(const Packet &packet, const std::uint8_t *src, QRgb *line, int width)
{
    for (int x = 0; x < width; ++x) {
        QRgb c = line[x];
        for (int k = 0; k < 4; ++k) {
            if (!(packet.channels & channelBits[k]))
                continue;
            // Bit positions in a QRgb: red 16, green 8, blue 0, alpha 24.
            const int shift = k == 3 ? 24 : 16 - 8 * k;
            c = (c & ~(0xffu << shift)) | QRgb(*src++) << shift;
        }
        line[x] = c;
    }
}

bool samePixel(const std::uint8_t *a, const std::uint8_t *b, int n) { return std::memcmp(a, b, size_t(n)) == 0; }

// Codes one line in the mixed scheme that decodeLine reads. Runs stop at the end of the line, and
// n is the bytes per pixel of the packet.
void encodeMixed(ByteWriter &out, const std::uint8_t *d, int width, int n)
{
    int i = 0;
    while (i < width) {
        int run = 1;
        // A run is capped at 0xffff, the most the 16-bit count can hold.
        while (i + run < width && run < 0xffff && samePixel(d + qsizetype(i) * n, d + qsizetype(i + run) * n, n))
            ++run;
        if (run >= 2) {
            if (run <= 128) {
                // Runs of 2 to 128 fit in one byte, 129 to 255; a run of 5 is written as 132.
                out.put(std::uint8_t(127 + run));
            } else {
                out.put(128);
                out.putU16BE(unsigned(run));
            }
            out.write(d + qsizetype(i) * n, n);
            i += run;
            continue;
        }
        // Collects up to 128 literals and stops before a pair of equal pixels, which the next pass
        // codes as a run. For A B C C the group is A B, written with count byte 1.
        const int start = i++;
        while (i < width && i - start < 128
               && !(i + 1 < width && samePixel(d + qsizetype(i) * n, d + qsizetype(i + 1) * n, n)))
            ++i;
        out.put(std::uint8_t(i - start - 1));
        out.write(d + qsizetype(start) * n, qsizetype(i - start) * n);
    }
}

void putFloatBE(ByteWriter &out, float v) { out.putU32BE(std::bit_cast<std::uint32_t>(v)); }

} // namespace

bool PicCodec::peek(QIODevice *device, QSize &size, QImage::Format &format)
{
    PicHeader h;
    if (!peekHeader(device, h))
        return false;
    size = QSize(h.width, h.height);
    format = h.hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    return true;
}

bool PicCodec::read(QIODevice *device, QImage *image)
{
    PicHeader h;
    if (!peekHeader(device, h))
        return false;
    QImage result;
    const QImage::Format format = h.hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (!QImageIOHandler::allocateImage(QSize(h.width, h.height), format, &result))
        return false;
    // Opaque black is the starting value, so a channel that no packet carries reads as 0 and a
    // missing alpha as 255.
    result.fill(qRgba(0, 0, 0, 255));
    // The peek consumed nothing, so the header and its packets are skipped here to bring the
    // device to the first line's data.
    const qint64 dataStart = headerSize + packetSize * qint64(h.packets.size());
    if (device->read(dataStart).size() != dataStart)
        return false;

    ByteReader in(device);
    // Four bytes a pixel is the largest packet, so one buffer serves them all.
    std::vector<std::uint8_t> line(size_t(h.width) * 4);
    for (int y = 0; y < h.height; ++y) {
        auto *px = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (const Packet &packet : h.packets) {
            if (!decodeLine(in, packet, line.data(), h.width))
                return false;
            placePacket(packet, line.data(), px, h.width);
        }
    }
    *image = result;
    return true;
}

bool PicCodec::write(QIODevice *device, PictureLines &lines)
{
    const int width = lines.width();
    // The header stores both dimensions in 16 bits.
    if (width > 0xffff || lines.height() > 0xffff)
        return false;
    const bool alpha = lines.form() == PixelForm::Rgba;

    ByteWriter out(device);
    out.putU32BE(picMagic);
    putFloatBE(out, 3.71f);
    char comment[80] = "Qorvinel";
    out.write(comment, sizeof comment);
    out.write("PICT", 4);
    out.putU16BE(unsigned(width));
    out.putU16BE(unsigned(lines.height()));
    putFloatBE(out, 1.0f); // square pixels
    out.putU16BE(3);       // every line of the frame
    out.putU16BE(0);
    // The first byte chains to the alpha packet when there is one. The order announced here must
    // match the order in which each line's parts are written below.
    const std::uint8_t rgbPacket[] = {std::uint8_t(alpha ? 1 : 0), 8, MixedRunLength, 0xE0};
    const std::uint8_t alphaPacket[] = {0, 8, MixedRunLength, alphaBit};
    out.write(rgbPacket, packetSize);
    if (alpha)
        out.write(alphaPacket, packetSize);

    std::vector<std::uint8_t> rgb(size_t(width) * 3), a(static_cast<size_t>(width));
    for (int y = 0; y < lines.height(); ++y) {
        const std::uint8_t *line = lines.next();
        if (!line)
            return false;
        toRgbBytes(lines, line, rgb.data(), false);
        if (alpha) {
            // The lines are QRgb here, because alpha is set only for the RGBA form.
            const auto *px = reinterpret_cast<const QRgb *>(line);
            for (int x = 0; x < width; ++x)
                a[size_t(x)] = std::uint8_t(qAlpha(px[x]));
        }
        encodeMixed(out, rgb.data(), width, 3);
        if (alpha)
            encodeMixed(out, a.data(), width, 1);
    }
    return out.flush();
}

} // namespace qorv::convert
