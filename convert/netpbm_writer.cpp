/*
 * Writes a picture as PBM, PGM or PPM, one line at a time. writeNetpbm sends the header, then has
 * samplesOf reduce each source line to one byte per sample, which writeBinaryLine or
 * writePlainLine turns into the chosen encoding. The sample buffer is shared by both encodings and
 * reused for each line.
 */
#include "convert/netpbm_writer.h"

#include "convert/byte_stream.h"
#include "convert/pixel_forms.h"

#include <vector>

namespace qorv::convert {

namespace {

constexpr int plainLineLimit = 70; // the format's limit for plain-text lines

// Samples of one line: one per pixel for bitmaps (1 = black) and greymaps,
// three per pixel for pixmaps.
void samplesOf(const PictureLines &lines, const std::uint8_t *line, NetpbmKind kind, std::uint8_t *out)
{
    const int width = lines.width();
    if (kind == NetpbmKind::Pixmap) {
        toRgbBytes(lines, line, out, false);
        return;
    }
    if (lines.form() == PixelForm::Grey) {
        for (int x = 0; x < width; ++x)
            out[x] = kind == NetpbmKind::Bitmap ? isDark(line[x]) : line[x];
        return;
    }
    const auto *px = reinterpret_cast<const QRgb *>(line);
    for (int x = 0; x < width; ++x) {
        const std::uint8_t g = luma(px[x]);
        out[x] = kind == NetpbmKind::Bitmap ? isDark(g) : g;
    }
}

void writeBinaryLine(ByteWriter &out, NetpbmKind kind, const std::uint8_t *samples, int count)
{
    if (kind != NetpbmKind::Bitmap) {
        out.write(samples, count);
        return;
    }
    // Eight samples of 0 or 1 go into a byte, the first in the top bit. Unused low bits of the
    // last byte stay zero: with ten samples, the second byte carries two of them in bits 7 and 6.
    for (int x = 0; x < count; x += 8) {
        std::uint8_t byte = 0;
        for (int b = 0; b < 8 && x + b < count; ++b)
            byte |= std::uint8_t(samples[x + b] << (7 - b));
        out.put(byte);
    }
}

void writePlainLine(ByteWriter &out, const std::uint8_t *samples, int count)
{
    // A line holds at most 70 characters before its line end is added, so the spare bytes cover
    // that.
    char line[plainLineLimit + 8];
    int used = 0;
    for (int i = 0; i < count; ++i) {
        char token[4];
        int len = 0;
        const unsigned v = samples[i];
        // Digits without leading zeros: 205 gives 2, then 205 / 10 % 10 = 0, then 5.
        if (v >= 100)
            token[len++] = char('0' + v / 100);
        if (v >= 10)
            token[len++] = char('0' + v / 10 % 10);
        token[len++] = char('0' + v % 10);
        // Counts the separating space too. Seventeen three-digit samples take 17 * 3 + 16 = 67
        // characters; an eighteenth would make 71, so it starts a new line.
        if (used > 0 && used + 1 + len > plainLineLimit) {
            line[used++] = '\n';
            out.write(line, used);
            used = 0;
        }
        if (used > 0)
            line[used++] = ' ';
        std::memcpy(line + used, token, size_t(len));
        used += len;
    }
    line[used++] = '\n';
    out.write(line, used);
}

} // namespace

bool writeNetpbm(QIODevice &device, PictureLines &lines, NetpbmKind kind, bool binary)
{
    // Plain forms are 1 to 3 and the binary ones lie three higher: a binary greymap is 2 + 3, so
    // P5.
    const int magic = (kind == NetpbmKind::Bitmap ? 1 : kind == NetpbmKind::Greymap ? 2 : 3) + (binary ? 3 : 0);
    QByteArray header = "P" + QByteArray::number(magic) + "\n" + QByteArray::number(lines.width()) + " "
                        + QByteArray::number(lines.height()) + "\n";
    // Bitmaps have no maxval line; a reader would take it for raster data.
    if (kind != NetpbmKind::Bitmap)
        header += "255\n";

    ByteWriter out(&device);
    out.write(header.constData(), header.size());
    const int count = lines.width() * (kind == NetpbmKind::Pixmap ? 3 : 1);
    std::vector<std::uint8_t> samples(static_cast<size_t>(count));
    for (int y = 0; y < lines.height(); ++y) {
        const std::uint8_t *line = lines.next();
        // The header and earlier lines may already have reached the device by now.
        if (!line)
            return false;
        samplesOf(lines, line, kind, samples.data());
        if (binary)
            writeBinaryLine(out, kind, samples.data(), count);
        else
            writePlainLine(out, samples.data(), count);
    }
    return out.flush();
}

} // namespace qorv::convert
