#include "convert/netpbm_writer.h"

#include "convert/byte_stream.h"
#include "convert/pixel_forms.h"

#include <vector>

namespace qorv::convert {

namespace {

constexpr int plainLineLimit = 70; // the format's limit for plain-text lines

// Samples of one line: one per pixel for bitmaps (1 = black) and greymaps,
// three per pixel for pixmaps.
void samplesOf(const QImage &image, int y, NetpbmKind kind, std::uint8_t *out)
{
    const int width = image.width();
    if (image.format() == QImage::Format_Grayscale8) {
        const std::uint8_t *g = image.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            if (kind == NetpbmKind::Pixmap)
                std::memset(out + 3 * x, g[x], 3);
            else
                out[x] = kind == NetpbmKind::Bitmap ? isDark(g[x]) : g[x];
        }
        return;
    }
    const auto *px = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    for (int x = 0; x < width; ++x) {
        if (kind == NetpbmKind::Pixmap) {
            out[3 * x] = std::uint8_t(qRed(px[x]));
            out[3 * x + 1] = std::uint8_t(qGreen(px[x]));
            out[3 * x + 2] = std::uint8_t(qBlue(px[x]));
        } else {
            const std::uint8_t g = luma(px[x]);
            out[x] = kind == NetpbmKind::Bitmap ? isDark(g) : g;
        }
    }
}

void writeBinaryLine(ByteWriter &out, NetpbmKind kind, const std::uint8_t *samples, int count)
{
    if (kind != NetpbmKind::Bitmap) {
        out.write(samples, count);
        return;
    }
    for (int x = 0; x < count; x += 8) {
        std::uint8_t byte = 0;
        for (int b = 0; b < 8 && x + b < count; ++b)
            byte |= std::uint8_t(samples[x + b] << (7 - b));
        out.put(byte);
    }
}

void writePlainLine(ByteWriter &out, const std::uint8_t *samples, int count)
{
    char line[plainLineLimit + 8];
    int used = 0;
    for (int i = 0; i < count; ++i) {
        char token[4];
        int len = 0;
        const unsigned v = samples[i];
        if (v >= 100)
            token[len++] = char('0' + v / 100);
        if (v >= 10)
            token[len++] = char('0' + v / 10 % 10);
        token[len++] = char('0' + v % 10);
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

bool writeNetpbm(QIODevice &device, const QImage &image, NetpbmKind kind, bool binary)
{
    const int magic = (kind == NetpbmKind::Bitmap ? 1 : kind == NetpbmKind::Greymap ? 2 : 3) + (binary ? 3 : 0);
    QByteArray header = "P" + QByteArray::number(magic) + "\n" + QByteArray::number(image.width()) + " "
                        + QByteArray::number(image.height()) + "\n";
    if (kind != NetpbmKind::Bitmap)
        header += "255\n";

    ByteWriter out(&device);
    out.write(header.constData(), header.size());
    const int count = image.width() * (kind == NetpbmKind::Pixmap ? 3 : 1);
    std::vector<std::uint8_t> samples(static_cast<size_t>(count));
    for (int y = 0; y < image.height(); ++y) {
        samplesOf(image, y, kind, samples.data());
        if (binary)
            writeBinaryLine(out, kind, samples.data(), count);
        else
            writePlainLine(out, samples.data(), count);
    }
    return out.flush();
}

} // namespace qorv::convert
