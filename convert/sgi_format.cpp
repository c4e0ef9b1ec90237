/*
 * Converts SGI pictures between a 512-byte big-endian header followed by separate channel rows,
 * bottom row first, and interleaved pixels, top line first. Reading parses the header, allocates
 * the image and decodes one channel row at a time, verbatim or run-length coded, which
 * placeChannel merges into the pixels. Writing takes lines in batches, splits them into channel
 * rows, has codeRows compress these and appends them to the device. The offset and length tables
 * in front of the rows are written as zeros first and filled in by seeking back at the end, so
 * writing needs a seekable device, as does reading run-length data.
 */
#include "convert/image_formats.h"

#include "convert/byte_stream.h"
#include "convert/pixel_forms.h"
#include "convert/row_coding.h"

#include <array>
#include <limits>
#include <vector>

namespace qorv::convert {

namespace {

constexpr int headerSize = 512;
constexpr unsigned sgiMagic = 474;
constexpr int maxRun = 127;

struct SgiHeader {
    bool runLength = false;
    int bytesPerChannel = 1;
    int width = 0;
    int height = 0;
    int channels = 0;
};

// h must hold the bytes up to offset 107; both callers pass the full 512. Since out is filled
// before the last checks, its fields mean nothing when the answer is false.
bool parseHeader(const std::uint8_t *h, SgiHeader &out)
{
    const unsigned dimension = u16BE(h + 4);
    if (u16BE(h) != sgiMagic || h[2] > 1 || (h[3] != 1 && h[3] != 2) || dimension < 1 || dimension > 3)
        return false;
    out.runLength = h[2] == 1;
    out.bytesPerChannel = h[3];
    out.width = int(u16BE(h + 6));
    // The dimension decides which size fields count: with 1 the height field is ignored, and below
    // 3 the channel field is. A header with dimension 2 and a channel field of 3 is thus read as a
    // single channel.
    out.height = dimension == 1 ? 1 : int(u16BE(h + 8));
    out.channels = dimension == 3 ? int(u16BE(h + 10)) : 1;
    const bool plainColourMap = u32BE(h + 104) == 0; // dithered and palette files are obsolete
    return plainColourMap && out.width > 0 && out.height > 0 && out.channels >= 1 && out.channels <= 4;
}

// Peeking leaves the position at the header, so the same device can be handed to read()
// afterwards.
bool peekHeader(QIODevice *device, SgiHeader &out)
{
    if (!device)
        return false;
    const QByteArray raw = device->peek(headerSize);
    return raw.size() == headerSize && parseHeader(reinterpret_cast<const std::uint8_t *>(raw.constData()), out);
}

QImage::Format formatFor(int channels)
{
    // Two channels need ARGB32 as well, because there is no grey format with alpha here.
    // placeChannel relies on this choice: one byte per pixel for a single channel, a QRgb for
    // more.
    return channels == 1 ? QImage::Format_Grayscale8 : channels == 3 ? QImage::Format_RGB32 : QImage::Format_ARGB32;
}

// One unit of the stored data: a byte, or a big-endian 16-bit value of which
// the high byte is kept.
struct Units {
    const std::uint8_t *data;
    qsizetype count;
    int size;
    // Control units are read whole, because in 16-bit data the count and the literal flag sit in
    // the low byte. For the bytes 00 83, at() gives 0x83 while value() would give 0.
    unsigned at(qsizetype i) const { return size == 1 ? data[i] : u16BE(data + 2 * i); }
    std::uint8_t value(qsizetype i) const { return std::uint8_t(size == 1 ? data[i] : data[2 * i]); }
};

// The low seven bits of a control unit are a count and bit 7 tells literals from a run. With width
// 5, the units 83 0A 0B 0C 02 07 00 give 0A 0B 0C 07 07: three literals, a run of two, the end
// mark. Running out of input also ends the row.
bool decodeRunLengthRow(const Units &in, std::uint8_t *out, int width)
{
    qsizetype i = 0;
    int o = 0;
    while (i < in.count) {
        const unsigned control = in.at(i++);
        const int n = int(control & 0x7f);
        if (n == 0)
            break;
        // Tested before anything is stored, as out has room for exactly width bytes.
        if (o + n > width)
            return false;
        if (control & 0x80) {
            if (i + n > in.count)
                return false;
            for (int k = 0; k < n; ++k)
                out[o++] = in.value(i++);
        } else {
            if (i >= in.count)
                return false;
            std::memset(out + o, in.value(i++), size_t(n));
            o += n;
        }
    }
    // A short row is refused: the caller reuses its buffer, so the tail would still show the
    // previous row.
    return o == width;
}

// Places one decoded channel row into the picture. Two channels are grey
// and alpha.
void placeChannel(QImage &image, int line, int channel, int channels, const std::uint8_t *row)
{
    // Only width bytes are copied, because a scan line of the image may be padded beyond them.
    if (channels == 1) {
        std::memcpy(image.scanLine(line), row, size_t(image.width()));
        return;
    }
    auto *px = reinterpret_cast<QRgb *>(image.scanLine(line));
    for (int x = 0; x < image.width(); ++x) {
        const unsigned v = row[x];
        QRgb c = px[x];
        // Each case keeps the bits of the other channels, which arrive in separate passes over the
        // picture. The last channel is alpha with two or four channels but blue with three, hence
        // the test for 3. Colour channels 0, 1 and 2 shift by 16, 8 and 0.
        if (channels == 2 && channel == 0)
            c = (c & 0xff000000u) | v << 16 | v << 8 | v;
        else if (channel == channels - 1 && channels != 3)
            c = (c & 0x00ffffffu) | v << 24;
        else
            c = (c & ~(0xffu << (16 - 8 * channel))) | v << (16 - 8 * channel);
        px[x] = c;
    }
}

// Expects the device to stand right after the header; the channels follow one another there
// without tables or gaps.
bool readVerbatim(QIODevice *device, const SgiHeader &h, QImage &image)
{
    ByteReader in(device);
    const qsizetype rowBytes = qsizetype(h.width) * h.bytesPerChannel;
    std::vector<std::uint8_t> raw(static_cast<size_t>(rowBytes)), row(size_t(h.width));
    for (int z = 0; z < h.channels; ++z) {
        for (int y = 0; y < h.height; ++y) {
            if (!in.read(raw.data(), rowBytes))
                return false;
            const Units units{raw.data(), h.width, h.bytesPerChannel};
            for (int x = 0; x < h.width; ++x)
                row[size_t(x)] = units.value(x);
            placeChannel(image, h.height - 1 - y, z, h.channels, row.data());
        }
    }
    return true;
}

bool readRunLength(QIODevice *device, const SgiHeader &h, QImage &image)
{
    if (device->isSequential())
        return false;
    const qsizetype rows = qsizetype(h.height) * h.channels;
    // Two tables of 32-bit values, all row starts and then all row lengths, make 8 bytes per row.
    std::vector<std::uint8_t> tables(size_t(rows) * 8);
    if (device->read(reinterpret_cast<char *>(tables.data()), qint64(tables.size())) != qint64(tables.size()))
        return false;
    // No honest encoder needs more than two units per pixel plus an end mark.
    const qint64 maxRowBytes = (2 * qint64(h.width) + 2) * h.bytesPerChannel;
    const qint64 fileSize = device->size();
    std::vector<std::uint8_t> raw(static_cast<size_t>(maxRowBytes)), row(size_t(h.width));
    for (int z = 0; z < h.channels; ++z) {
        for (int y = 0; y < h.height; ++y) {
            // Rows are numbered channel by channel. With height 2 and 3 channels there are 6 rows;
            // row 1 of channel 2 has index 5, its start at byte 20 of the tables and its length at
            // byte 44.
            const qsizetype index = qsizetype(z) * h.height + y;
            const qint64 start = u32BE(tables.data() + 4 * index);
            const qint64 length = u32BE(tables.data() + 4 * (rows + index));
            // The first test keeps the read inside raw, the second inside the file. Both values
            // are 32-bit numbers held in 64 bits, so their sum cannot wrap.
            if (length > maxRowBytes || start + length > fileSize)
                return false;
            // Starts count from the beginning of the device and may come in any order; rows that
            // follow each other are read without a seek.
            if (device->pos() != start && !device->seek(start))
                return false;
            if (device->read(reinterpret_cast<char *>(raw.data()), length) != length)
                return false;
            const Units units{raw.data(), qsizetype(length / h.bytesPerChannel), h.bytesPerChannel};
            if (!decodeRunLengthRow(units, row.data(), h.width))
                return false;
            placeChannel(image, h.height - 1 - y, z, h.channels, row.data());
        }
    }
    return true;
}

// One channel row, run-length encoded into out, which holds at least
// 2 * n + 2 bytes; returns the bytes used. Literals stretch until a run of
// three begins, so pairs cost nothing extra.
qsizetype encodeRow(const std::uint8_t *d, int n, std::uint8_t *out)
{
    // The room of 2 * n + 2 suffices because a run takes two bytes and covers at least one pixel,
    // and literals cost one byte beyond their own. The row 7 7 7 7 3 becomes 04 07 81 03 00.
    std::uint8_t *o = out;
    int i = 0;
    while (i < n) {
        const int start = i;
        // Eight positions at a time while none starts a run of three.
        while (i + 10 <= n && !hasZeroByte((load64(d + i) ^ load64(d + i + 1)) | (load64(d + i) ^ load64(d + i + 2))))
            i += 8;
        // Finds the exact start of a run within the eight positions where the fast loop stopped,
        // and covers the row's end, where its loads, reaching up to d[i + 9], no longer fit.
        while (i + 2 < n && !(d[i] == d[i + 1] && d[i] == d[i + 2]))
            ++i;
        // One or two bytes left cannot form a run of three, so they join the literals.
        if (i + 2 >= n)
            i = n;
        // A count has seven bits, so long stretches are cut: 200 literals go out as 127 and 73.
        for (int at = start; at < i;) {
            const int count = std::min(maxRun, i - at);
            *o++ = std::uint8_t(0x80 | count);
            std::memcpy(o, d + at, size_t(count));
            o += count;
            at += count;
        }
        if (i == n)
            break;
        int run = 3;
        while (i + run < n && d[i + run] == d[i])
            ++run;
        // Long runs are cut the same way: 300 equal bytes become runs of 127, 127 and 46.
        for (int left = run; left > 0;) {
            const int count = std::min(maxRun, left);
            *o++ = std::uint8_t(count);
            *o++ = d[i];
            left -= count;
        }
        i += run;
    }
    *o++ = 0;
    return o - out;
}

// Splits a line into its channel rows, one after another in rows.
void splitChannels(const PictureLines &lines, const std::uint8_t *line, std::uint8_t *rows)
{
    const int width = lines.width();
    if (lines.form() == PixelForm::Grey) {
        std::memcpy(rows, line, size_t(width));
        return;
    }
    const auto *px = reinterpret_cast<const QRgb *>(line);
    std::uint8_t *r = rows, *g = rows + width, *b = rows + 2 * width, *a = rows + 3 * width;
    const bool alpha = lines.form() == PixelForm::Rgba;
    for (int x = 0; x < width; ++x) {
        const QRgb c = px[x];
        r[x] = std::uint8_t(c >> 16);
        g[x] = std::uint8_t(c >> 8);
        b[x] = std::uint8_t(c);
        // rows has a fourth part only when there is alpha; writing it otherwise would run into the
        // next line's rows or past the buffer.
        if (alpha)
            a[x] = std::uint8_t(c >> 24);
    }
}

} // namespace

bool SgiCodec::peek(QIODevice *device, QSize &size, QImage::Format &format)
{
    SgiHeader h;
    if (!peekHeader(device, h))
        return false;
    size = QSize(h.width, h.height);
    format = formatFor(h.channels);
    return true;
}

bool SgiCodec::read(QIODevice *device, QImage *image)
{
    std::array<std::uint8_t, headerSize> raw{};
    SgiHeader h;
    // Reading, not peeking, moves the device to the end of the header, where both row readers
    // carry on.
    if (device->read(reinterpret_cast<char *>(raw.data()), headerSize) != headerSize || !parseHeader(raw.data(), h))
        return false;
    QImage result;
    if (!QImageIOHandler::allocateImage(QSize(h.width, h.height), formatFor(h.channels), &result))
        return false;
    // placeChannel changes only some bits of a pixel, so the pixels need a defined start. The 255
    // also remains as the alpha byte of three-channel pictures.
    if (h.channels != 1)
        result.fill(qRgba(0, 0, 0, 255));
    if (!(h.runLength ? readRunLength(device, h, result) : readVerbatim(device, h, result)))
        return false;
    *image = result;
    return true;
}

bool SgiCodec::write(QIODevice *device, PictureLines &lines)
{
    const int width = lines.width();
    const int height = lines.height();
    // The header stores each side in 16 bits, and the tables are filled in by seeking back.
    if (width > 0xffff || height > 0xffff || device->isSequential())
        return false;
    const int channels = lines.form() == PixelForm::Grey ? 1 : lines.form() == PixelForm::Rgb ? 3 : 4;

    ByteWriter out(device);
    // Row offsets are counted from here, the start of the picture, and not from the start of the
    // device.
    const qint64 base = out.position();
    out.putU16BE(sgiMagic);
    out.put(1); // run-length encoded
    out.put(1); // one byte per channel
    out.putU16BE(channels == 1 ? 2 : 3);
    out.putU16BE(unsigned(width));
    out.putU16BE(unsigned(height));
    out.putU16BE(unsigned(channels));
    out.putU32BE(0);   // smallest value
    out.putU32BE(255); // largest value
    // The fields above take 20 bytes.
    for (int i = 20; i < headerSize; ++i) // name, normal colour map, padding
        out.put(0);

    // Holds the place of both tables, whose values are known only once the rows are compressed.
    const qsizetype rows = qsizetype(height) * channels;
    for (qsizetype i = 0; i < rows * 8; ++i)
        out.put(0);
    std::vector<std::uint32_t> starts(static_cast<size_t>(rows)), lengths(static_cast<size_t>(rows));
    // The file stores rows bottom first, but its offset table lets them lie
    // in any order: lines are written as they arrive, top first.
    constexpr int batchLines = 64;
    std::vector<std::uint8_t> split(size_t(width) * size_t(channels) * batchLines);
    CodedRows coded;
    for (int first = 0; first < height; first += batchLines) {
        const int count = std::min(batchLines, height - first);
        for (int i = 0; i < count; ++i) {
            const std::uint8_t *pixels = lines.next();
            if (!pixels)
                return false;
            splitChannels(lines, pixels, split.data() + qsizetype(i) * channels * width);
        }
        // The rows may be coded on two threads at once: each call only reads split and writes to
        // its own part of coded. The room per row is what encodeRow asks for.
        codeRows(count * channels, 2 * qsizetype(width) + 2, coded, [&](int r, std::uint8_t *into) {
            return encodeRow(split.data() + qsizetype(r) * width, width, into);
        });
        for (int r = 0; r < count * channels; ++r) {
            const qint64 start = out.position() - base;
            const qsizetype used = coded.used[size_t(r)];
            out.write(coded.row(r), used);
            // The tables hold 32-bit values, so a picture that grows past them fails instead of
            // storing a cut offset.
            if (start + used > std::numeric_limits<std::uint32_t>::max())
                return false;
            const int y = height - 1 - (first + r / channels);
            const size_t index = size_t(qsizetype(r % channels) * height + y);
            starts[index] = std::uint32_t(start);
            lengths[index] = std::uint32_t(used);
        }
    }
    const qint64 end = out.position();
    if (!out.seek(base + headerSize))
        return false;
    for (std::uint32_t s : starts)
        out.putU32BE(s);
    for (std::uint32_t l : lengths)
        out.putU32BE(l);
    // Leaves the device behind the last row, not behind the tables.
    return out.seek(end) && out.flush();
}

} // namespace qorv::convert
