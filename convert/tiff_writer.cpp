/*
 * Writes a picture as a little-endian, uncompressed TIFF in one forward pass, without seeking
 * back. All sizes and offsets are worked out first from the picture's width, height and pixel
 * form, then the header, directory, outlying values and pixels go out in that same order. The
 * offsets are promises about later writes, so a change to the layout arithmetic needs the matching
 * change in the writing below it. Lines are pulled from the picture one at a time, top to bottom,
 * so only one converted row is held here.
 */
#include "convert/tiff_writer.h"

#include "convert/byte_stream.h"

#include <cmath>
#include <limits>
#include <vector>

namespace qorv::convert {

namespace {

enum Type : unsigned { Short = 3, Long = 4, Rational = 5 };

struct Entry {
    unsigned tag;
    Type type;
    std::uint32_t count;
    std::uint32_t value; // the value itself, or the offset of the values
};

constexpr std::uint32_t headerSize = 8;
constexpr qint64 stripTarget = 256 * 1024;

void putU16LE(ByteWriter &out, unsigned v) { out.putU16LE(v); }
void putU32LE(ByteWriter &out, std::uint32_t v) { out.putU16LE(v & 0xffff); out.putU16LE(v >> 16); }

std::uint32_t dotsPerInch(int dotsPerMeter)
{
    // An inch is 0.0254 m, so 3780 dots per metre give 96.012, written as 96. Zero, negative or
    // tiny values that round to 0 become 72.
    const long dpi = std::lround(dotsPerMeter * 0.0254);
    return dpi > 0 ? std::uint32_t(dpi) : 72;
}

} // namespace

bool writeUncompressedTiff(QIODevice &device, PictureLines &image)
{
    const bool grey = image.form() == PixelForm::Grey;
    const bool alpha = image.form() == PixelForm::Rgba;
    const unsigned samples = grey ? 1 : alpha ? 4 : 3;
    const qint64 rowBytes = qint64(image.width()) * samples;
    // For RGB 1000 pixels wide a row is 3000 bytes, so a strip holds 262144 / 3000 = 87 rows; 200
    // rows make 3 strips, the last with 26. A row longer than the target still gets a strip of its
    // own.
    const qint64 rowsPerStrip = std::max<qint64>(1, std::min<qint64>(image.height(), stripTarget / rowBytes));
    const qint64 strips = (image.height() + rowsPerStrip - 1) / rowsPerStrip;

    // Layout: header, directory, the values that do not fit an entry, pixels.
    const unsigned entryCount = alpha ? 14 : 13;
    // A 2-byte entry count, 12 bytes per entry and a 4-byte link to the next directory. With 13
    // entries that is 162 bytes, so the outlying values start at 170.
    const std::uint32_t directorySize = 2 + 12 * entryCount + 4;
    qint64 at = headerSize + directorySize;
    const std::uint32_t bitsAt = std::uint32_t(at);
    // Three or four 16-bit depths exceed an entry's 4-byte value field, while grey's single one
    // fits. Each block added here has an even size, which keeps the offsets on the word boundaries
    // TIFF asks for.
    at += samples > 2 ? 2 * samples : 0;
    const std::uint32_t resolutionAt = std::uint32_t(at);
    at += 16;
    const std::uint32_t offsetsAt = std::uint32_t(at);
    at += strips > 1 ? 4 * strips : 0;
    const std::uint32_t countsAt = std::uint32_t(at);
    at += strips > 1 ? 4 * strips : 0;
    const qint64 pixelsAt = at;
    // Offsets are 32-bit, so the end of the file is checked in 64 bits before any narrowed offset
    // is used or a byte written.
    if (pixelsAt + rowBytes * image.height() > std::numeric_limits<std::uint32_t>::max())
        return false;

    auto stripOffset = [&](qint64 s) { return std::uint32_t(pixelsAt + s * rowsPerStrip * rowBytes); };
    auto stripBytes = [&](qint64 s) {
        return std::uint32_t(std::min<qint64>(rowsPerStrip, image.height() - s * rowsPerStrip) * rowBytes);
    };

    // Tags must stay in ascending order, and their number must equal entryCount, which
    // directorySize was computed from. With a single strip, 273 and 279 hold the offset and length
    // themselves instead of pointing to a table.
    std::vector<Entry> entries = {
        {256, Long, 1, std::uint32_t(image.width())},
        {257, Long, 1, std::uint32_t(image.height())},
        {258, Short, samples, samples > 2 ? bitsAt : (samples == 2 ? 8u | 8u << 16 : 8u)},
        {259, Short, 1, 1},                    // no compression
        {262, Short, 1, grey ? 1u : 2u},       // black is zero, or RGB
        {273, Long, std::uint32_t(strips), strips > 1 ? offsetsAt : stripOffset(0)},
        {277, Short, 1, samples},
        {278, Long, 1, std::uint32_t(rowsPerStrip)},
        {279, Long, std::uint32_t(strips), strips > 1 ? countsAt : stripBytes(0)},
        {282, Rational, 1, resolutionAt},
        {283, Rational, 1, resolutionAt + 8},
        {284, Short, 1, 1},                    // samples interleaved
        {296, Short, 1, 2},                    // resolution in inches
    };
    if (alpha)
        entries.push_back({338, Short, 1, 2}); // unassociated alpha

    ByteWriter out(&device);
    out.write("II*\0", 4);
    putU32LE(out, headerSize);
    putU16LE(out, entryCount);
    for (const Entry &e : entries) {
        putU16LE(out, e.tag);
        putU16LE(out, e.type);
        putU32LE(out, e.count);
        // A lone 16-bit value sits in the first two bytes of the field, padded with zeros; several
        // of them are reached through a 32-bit offset.
        if (e.type == Short && e.count == 1) {
            putU16LE(out, e.value);
            putU16LE(out, 0);
        } else {
            putU32LE(out, e.value);
        }
    }
    putU32LE(out, 0); // no further directory
    if (samples > 2)
        for (unsigned i = 0; i < samples; ++i)
            putU16LE(out, 8);
    // Each resolution is a fraction over 1, taking 8 bytes; X comes first because entry 283 points
    // 8 bytes past entry 282.
    for (int dotsPerMeter : {image.dotsPerMeterX(), image.dotsPerMeterY()}) {
        putU32LE(out, dotsPerInch(dotsPerMeter));
        putU32LE(out, 1);
    }
    if (strips > 1) {
        for (qint64 s = 0; s < strips; ++s)
            putU32LE(out, stripOffset(s));
        for (qint64 s = 0; s < strips; ++s)
            putU32LE(out, stripBytes(s));
    }

    std::vector<std::uint8_t> row(static_cast<size_t>(rowBytes));
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t *line = image.next();
        if (!line)
            return false;
        // Grey lines already have the file's layout and are written directly; the others are
        // repacked into row as 3 or 4 bytes per pixel.
        if (!grey)
            toRgbBytes(image, line, row.data(), alpha);
        out.write(grey ? line : row.data(), rowBytes);
    }
    return out.flush();
}

} // namespace qorv::convert
