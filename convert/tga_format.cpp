#include "convert/image_formats.h"

#include "convert/byte_stream.h"

#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace qorv::convert {

namespace {

constexpr int headerSize = 18;
constexpr int footerSize = 26;
// The version-2 footer ends with this signature, NUL included.
constexpr char footerSignature[] = "TRUEVISION-XFILE.";
constexpr int extensionSize = 495;
constexpr int extensionAttributes = 494; // offset of the alpha attribute type

enum Base { ColourMapped = 1, TrueColour = 2, Grey = 3 };

struct TgaHeader {
    int idLength = 0;
    int mapType = 0;
    int type = 0;
    int mapFirst = 0;
    int mapLength = 0;
    int mapEntryBits = 0;
    int width = 0;
    int height = 0;
    int depth = 0;
    int descriptor = 0;

    int base() const { return type & 7; }
    bool runLength() const { return type & 8; }
    int alphaBits() const { return descriptor & 0x0f; }
    bool rightToLeft() const { return descriptor & 0x10; }
    bool topDown() const { return descriptor & 0x20; }
    int pixelBytes() const { return (depth + 7) / 8; }
    // Stored units a line holds: pixels, or bytes of eight pixels each.
    int lineUnits() const { return depth == 1 ? (width + 7) / 8 : width; }
    int mapEntryBytes() const { return (mapEntryBits + 7) / 8; }
};

bool isColourDepth(int bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

bool parseHeader(const std::uint8_t *h, TgaHeader &out)
{
    out.idLength = h[0];
    out.mapType = h[1];
    out.type = h[2];
    out.mapFirst = int(u16LE(h + 3));
    out.mapLength = int(u16LE(h + 5));
    out.mapEntryBits = h[7];
    out.width = int(u16LE(h + 12));
    out.height = int(u16LE(h + 14));
    out.depth = h[16];
    out.descriptor = h[17];
    if (out.mapType > 1 || out.width == 0 || out.height == 0 || (out.descriptor & 0xc0) != 0)
        return false;
    if (out.type != 1 && out.type != 2 && out.type != 3 && out.type != 9 && out.type != 10 && out.type != 11)
        return false;
    // A map may be present in any type (and is then skipped), but its
    // entries must have a size we can step over.
    if (out.mapType == 1 && (!isColourDepth(out.mapEntryBits) || out.mapLength == 0))
        return false;
    switch (out.base()) {
    case ColourMapped: return out.mapType == 1 && (out.depth == 8 || out.depth == 16);
    case TrueColour: return isColourDepth(out.depth);
    case Grey: return out.depth == 1 || out.depth == 8 || out.depth == 16;
    }
    return false;
}

bool peekHeader(QIODevice *device, TgaHeader &out)
{
    if (!device)
        return false;
    const QByteArray raw = device->peek(headerSize);
    return raw.size() == headerSize && parseHeader(reinterpret_cast<const std::uint8_t *>(raw.constData()), out);
}

// What the alpha channel means. The attribute bits of the header say
// whether there is one; a version-2 extension area may say that it holds
// nothing useful or that colours are premultiplied. Many writers of 32-bit
// files (game textures among them) store alpha in the fourth byte without
// declaring attribute bits, while others leave that byte zero: undeclared
// alpha counts unless it is zero in every pixel.
enum class Alpha { None, Straight, Premultiplied, Undeclared };

// The extension area's alpha kind, or nothing when the file has none.
std::optional<Alpha> extensionAlpha(QIODevice *device)
{
    if (device->isSequential())
        return {};
    const qint64 size = device->size();
    if (size < headerSize + footerSize || !device->seek(size - footerSize))
        return {};
    const QByteArray footer = device->read(footerSize);
    if (footer.size() != footerSize || std::memcmp(footer.constData() + 8, footerSignature, sizeof footerSignature) != 0)
        return {};
    const auto *f = reinterpret_cast<const std::uint8_t *>(footer.constData());
    const qint64 offset = qint64(u16LE(f)) | qint64(u16LE(f + 2)) << 16;
    if (offset < headerSize || offset + extensionSize > size - footerSize || !device->seek(offset))
        return {};
    const QByteArray extension = device->read(extensionSize);
    if (extension.size() != extensionSize || u16LE(reinterpret_cast<const std::uint8_t *>(extension.constData())) < extensionSize)
        return {};
    switch (std::uint8_t(extension[extensionAttributes])) {
    case 3: return Alpha::Straight;
    case 4: return Alpha::Premultiplied;
    default: return Alpha::None; // no alpha, or data to ignore
    }
}

// Only 16- and 32-bit values have room for alpha.
int valueBits(const TgaHeader &h) { return h.base() == ColourMapped ? h.mapEntryBits : h.depth; }

Alpha alphaOf(const TgaHeader &h, QIODevice *device)
{
    const int bits = valueBits(h);
    if (bits != 16 && bits != 32)
        return Alpha::None;
    if (h.alphaBits() == 0 && bits == 16)
        return Alpha::None; // the top bit of five-bit colour is often garbage
    const std::optional<Alpha> declared = extensionAlpha(device);
    if (declared)
        return *declared;
    return h.alphaBits() > 0 ? Alpha::Straight : Alpha::Undeclared;
}

// Five bits scaled to eight as most readers scale them (255 / 31, truncated).
inline unsigned five(unsigned v) { return (v & 31) * 255 / 31; }

// One stored value (little-endian, 1 to 4 bytes) as a colour.
QRgb colourOf(const std::uint8_t *p, int bits, bool alpha)
{
    switch (bits) {
    case 15:
    case 16: {
        const unsigned v = u16LE(p);
        const int a = alpha && bits == 16 ? ((v & 0x8000) ? 255 : 0) : 255;
        return qRgba(int(five(v >> 10)), int(five(v >> 5)), int(five(v)), a);
    }
    case 24: return qRgb(p[2], p[1], p[0]);
    case 32: return qRgba(p[2], p[1], p[0], alpha ? p[3] : 255);
    }
    return 0;
}

QImage::Format formatFor(const TgaHeader &h, Alpha alpha)
{
    switch (alpha) {
    case Alpha::None: return h.base() == Grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
    case Alpha::Premultiplied: return QImage::Format_ARGB32_Premultiplied;
    default: return QImage::Format_ARGB32;
    }
}

// A picture read with undeclared alpha that turned out zero everywhere is
// opaque: its writer left the fourth byte empty.
void dropEmptyAlpha(QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 0)
                return;
    }
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] |= 0xff000000u;
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
}

// Turns stored pixel values into colours.
class PixelDecoder {
public:
    PixelDecoder(const TgaHeader &h, QImage::Format format) : h_(h), alpha_(format != QImage::Format_RGB32 && format != QImage::Format_Grayscale8),
        premultiplied_(format == QImage::Format_ARGB32_Premultiplied) {}

    bool readMap(ByteReader &in)
    {
        const qsizetype bytes = qsizetype(h_.mapLength) * h_.mapEntryBytes();
        std::vector<std::uint8_t> raw(static_cast<size_t>(bytes));
        if (!in.read(raw.data(), bytes))
            return false;
        if (h_.base() != ColourMapped)
            return true;
        map_.resize(size_t(h_.mapLength));
        for (int i = 0; i < h_.mapLength; ++i)
            map_[size_t(i)] = colourOf(raw.data() + qsizetype(i) * h_.mapEntryBytes(), h_.mapEntryBits, alpha_);
        return true;
    }

    // False for a map index outside the map.
    bool decode(const std::uint8_t *p, QRgb &out) const
    {
        switch (h_.base()) {
        case ColourMapped: {
            const int index = (h_.depth == 8 ? int(p[0]) : int(u16LE(p))) - h_.mapFirst;
            if (index < 0 || index >= h_.mapLength)
                return false;
            out = map_[size_t(index)];
            break;
        }
        case TrueColour: out = colourOf(p, h_.depth, alpha_); break;
        default: out = qRgba(p[0], p[0], p[0], alpha_ && h_.depth == 16 ? p[1] : 255); break;
        }
        if (premultiplied_) {
            // Colour above its alpha is not a premultiplied colour; clip it
            // so that Qt's conversions stay within range.
            const int a = qAlpha(out);
            out = qRgba(std::min(qRed(out), a), std::min(qGreen(out), a), std::min(qBlue(out), a), a);
        }
        return true;
    }

private:
    const TgaHeader &h_;
    bool alpha_;
    bool premultiplied_;
    std::vector<QRgb> map_;
};

// The stored pixels in file order, run-length packets undone. Packets may
// run across the end of a line, never past the last pixel.
class PixelStream {
public:
    PixelStream(ByteReader &in, const TgaHeader &h) : in_(in), bytes_(h.pixelBytes()), runLength_(h.runLength()),
        left_(qint64(h.lineUnits()) * h.height) {}

    // count units of bytes_ each into out.
    bool fill(std::uint8_t *out, int count)
    {
        if (!runLength_)
            return in_.read(out, qsizetype(count) * bytes_);
        while (count > 0) {
            if (packetLeft_ == 0 && !startPacket())
                return false;
            const int take = std::min(count, packetLeft_);
            if (repeat_) {
                for (int i = 0; i < take; ++i)
                    std::memcpy(out + qsizetype(i) * bytes_, value_.data(), size_t(bytes_));
            } else if (!in_.read(out, qsizetype(take) * bytes_)) {
                return false;
            }
            out += qsizetype(take) * bytes_;
            packetLeft_ -= take;
            count -= take;
        }
        return true;
    }

private:
    bool startPacket()
    {
        const int b = in_.next();
        if (b < 0)
            return false;
        packetLeft_ = (b & 0x7f) + 1;
        if (packetLeft_ > left_)
            return false;
        left_ -= packetLeft_;
        repeat_ = b & 0x80;
        return !repeat_ || in_.read(value_.data(), bytes_);
    }

    ByteReader &in_;
    int bytes_;
    bool runLength_;
    qint64 left_; // pixels not yet covered by a packet
    int packetLeft_ = 0;
    bool repeat_ = false;
    std::array<std::uint8_t, 4> value_{};
};

void storeLine(QImage &image, int y, const std::vector<QRgb> &line, bool rightToLeft)
{
    const int width = image.width();
    if (image.format() == QImage::Format_Grayscale8) {
        std::uint8_t *out = image.scanLine(y);
        for (int x = 0; x < width; ++x)
            out[rightToLeft ? width - 1 - x : x] = std::uint8_t(qRed(line[size_t(x)]));
        return;
    }
    auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < width; ++x)
        out[rightToLeft ? width - 1 - x : x] = line[size_t(x)];
}

} // namespace

bool TgaCodec::peek(QIODevice *device, QSize &size, QImage::Format &format)
{
    TgaHeader h;
    if (!peekHeader(device, h))
        return false;
    size = QSize(h.width, h.height);
    // The extension area and the pixels are not consulted here: whether
    // the alpha channel counts changes the form, not the size.
    const int bits = valueBits(h);
    format = formatFor(h, bits == 32 || (bits == 16 && h.alphaBits() > 0) ? Alpha::Straight : Alpha::None);
    return true;
}

bool TgaCodec::read(QIODevice *device, QImage *image)
{
    const qint64 start = device->pos();
    std::array<std::uint8_t, headerSize> raw{};
    TgaHeader h;
    if (device->read(reinterpret_cast<char *>(raw.data()), headerSize) != headerSize || !parseHeader(raw.data(), h))
        return false;
    const Alpha alpha = alphaOf(h, device);
    if (!device->isSequential() && !device->seek(start + headerSize))
        return false;

    QImage result;
    const QImage::Format format = formatFor(h, alpha);
    if (!QImageIOHandler::allocateImage(QSize(h.width, h.height), format, &result))
        return false;
    ByteReader in(device);
    std::vector<std::uint8_t> id(size_t(h.idLength));
    if (!in.read(id.data(), h.idLength))
        return false;
    PixelDecoder decoder(h, format);
    if (h.mapType == 1 && !decoder.readMap(in))
        return false;

    PixelStream pixels(in, h);
    std::vector<std::uint8_t> stored(size_t(h.lineUnits()) * size_t(h.pixelBytes()));
    std::vector<QRgb> line(size_t(h.width));
    for (int row = 0; row < h.height; ++row) {
        if (!pixels.fill(stored.data(), h.lineUnits()))
            return false;
        for (int x = 0; x < h.width; ++x) {
            if (h.depth == 1) {
                line[size_t(x)] = (stored[size_t(x / 8)] >> (7 - x % 8)) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
            } else if (!decoder.decode(stored.data() + qsizetype(x) * h.pixelBytes(), line[size_t(x)])) {
                return false;
            }
        }
        storeLine(result, h.topDown() ? row : h.height - 1 - row, line, h.rightToLeft());
    }
    if (alpha == Alpha::Undeclared)
        dropEmptyAlpha(result);
    *image = result;
    return true;
}

} // namespace qorv::convert
