/*
 * Reads the first picture of a PBM, PGM, PPM or PAM stream into a QImage. readNetpbm takes the
 * magic number, has one of two header parsers fill a Header, checks the size against the memory
 * limit and only then allocates and reads the raster. Text and raw bytes come from one shared
 * ByteReader, so the raster starts exactly where the header parser stopped. Samples are checked
 * against maxval before Scale brings them to 0-255.
 */
#include "convert/netpbm_reader.h"

#include "convert/byte_stream.h"
#include "convert/conversion_service.h"

#include <QImageIOHandler>

#include <array>
#include <new>
#include <vector>

namespace qorv::convert {

namespace {

// The largest int, so a dimension that passed this limit converts to int unchanged.
constexpr unsigned maxDimension = 0x7fffffff;
constexpr unsigned largestMaxval = 65535;

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Characters of the header and of plain rasters: a comment reads as the
// line end that closes it.
class TextReader {
public:
    explicit TextReader(ByteReader &in) : in_(in) {}

    int get()
    {
        // The character that closes the comment is returned in its place, so "12#x" and a line end
        // reads as 12 followed by a blank. At the end of the input the negative value is passed
        // on.
        int c = in_.next();
        if (c == '#') {
            do
                c = in_.next();
            while (c >= 0 && c != '\n' && c != '\r');
        }
        return c;
    }

    // An unsigned number after blanks; the character ending it is used up,
    // which is the single blank between a raw header and its raster.
    bool number(unsigned &value, unsigned limit)
    {
        int c;
        do
            c = get();
        while (isBlank(c));
        if (!isDigit(c))
            return false;
        // 64 bits wide so that the next digit cannot overflow before the comparison: v is at most
        // limit when it is multiplied by 10. With limit 65535, "70000" is refused at its fifth
        // digit.
        std::uint64_t v = 0;
        do {
            v = v * 10 + unsigned(c - '0');
            if (v > limit)
                return false;
            c = get();
        } while (isDigit(c));
        // Reached at whatever character is not a digit, the end of the input included, so a last
        // number without a line end still counts. On failure value is left as it was.
        value = unsigned(v);
        return true;
    }

    // A plain bitmap digit: blanks and comments may stand between digits,
    // nothing else needs to.
    int bit()
    {
        int c;
        do
            c = get();
        while (isBlank(c));
        // "0110" gives four digits in four calls. The end of the input and other characters give
        // -1.
        return c == '0' || c == '1' ? c - '0' : -1;
    }

private:
    // Shared with the raw reads. TextReader keeps no character back, so in_.read() can go on right
    // after the last number.
    ByteReader &in_;
};

struct Header {
    char kind = 0; // '1' to '7'
    int width = 0;
    int height = 0;
    unsigned maxval = 1;
    int depth = 1; // samples per pixel
    bool alpha = false;
    bool plain() const { return kind >= '1' && kind <= '3'; }
    bool bitmap() const { return kind == '1' || kind == '4'; }
};

bool readClassicHeader(TextReader &text, Header &h)
{
    unsigned width = 0, height = 0;
    if (!text.number(width, maxDimension) || !text.number(height, maxDimension))
        return false;
    h.width = int(width);
    h.height = int(height);
    // A bitmap header has no maxval. Asking for one would swallow the start of the raster, so
    // h.maxval keeps its default of 1.
    if (!h.bitmap() && !text.number(h.maxval, largestMaxval))
        return false;
    h.depth = (h.kind == '3' || h.kind == '6') ? 3 : 1;
    return true;
}

// PAM: one "KEYWORD value" a line up to ENDHDR; comment lines start with #.
bool readPamHeader(ByteReader &in, Header &h)
{
    if (int c = in.next(); c != '\n' && c != '\r' && c != ' ' && c != '\t')
        return false;
    unsigned width = 0, height = 0, depth = 0, maxval = 0;
    QByteArray tupleType;
    // Together with the length check below this bounds the work and memory spent on input that has
    // no ENDHDR.
    for (int lines = 0; lines < 10000; ++lines) {
        QByteArray line;
        int c;
        while ((c = in.next()) >= 0 && c != '\n') {
            if (line.size() > 4096)
                return false;
            line.append(char(c));
        }
        if (c < 0)
            return false;
        // Also drops the carriage return of a CR LF line end.
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        const qsizetype space = trimmed.indexOf(' ') < 0 ? trimmed.indexOf('\t') : trimmed.indexOf(' ');
        const QByteArray key = space < 0 ? trimmed : trimmed.left(space);
        const QByteArray value = space < 0 ? QByteArray() : trimmed.mid(space + 1).trimmed();
        bool ok = true;
        // The four numbers start at 0, so a keyword that was left out is caught here just like an
        // explicit zero.
        if (key == "ENDHDR") {
            if (width == 0 || height == 0 || depth == 0 || maxval == 0 || maxval > largestMaxval || depth > 4
                || width > maxDimension || height > maxDimension)
                return false;
            h.width = int(width);
            h.height = int(height);
            h.depth = int(depth);
            h.maxval = maxval;
            h.alpha = depth == 2 || depth == 4 || tupleType.endsWith("_ALPHA");
            // A tuple type that promises alpha needs 2 or 4 samples per pixel; with 1 or 3 the
            // header contradicts itself and is refused.
            return !(tupleType.endsWith("_ALPHA") && depth != 2 && depth != 4);
        }
        if (key == "WIDTH")
            width = value.toUInt(&ok);
        else if (key == "HEIGHT")
            height = value.toUInt(&ok);
        else if (key == "DEPTH")
            depth = value.toUInt(&ok);
        else if (key == "MAXVAL")
            maxval = value.toUInt(&ok);
        else if (key == "TUPLTYPE")
            tupleType = value;
        else
            return false;
        // An empty or malformed number clears ok. TUPLTYPE does not touch it.
        if (!ok)
            return false;
    }
    return false;
}

// Samples to 0-255 as netpbm changes a maxval: rounded to nearest.
class Scale {
public:
    // Needs maxval above 0, which readNetpbm checks before the raster is read. Half of maxval is
    // added before dividing to round: with maxval 100, sample 50 gives (12750 + 50) / 100 = 128.
    explicit Scale(unsigned maxval) : maxval_(maxval)
    {
        if (maxval <= 255) {
            for (unsigned v = 0; v <= maxval; ++v)
                small_[v] = std::uint8_t((v * 255 + maxval / 2) / maxval);
        }
    }
    std::uint8_t operator()(unsigned v) const
    {
        // The largest product, 65535 * 255, fits easily in 32 bits. v must not exceed maxval, or
        // the result would not fit in a byte; readSamples refuses such samples.
        return maxval_ <= 255 ? small_[v] : std::uint8_t((v * 255u + maxval_ / 2) / maxval_);
    }

private:
    unsigned maxval_;
    std::array<std::uint8_t, 256> small_{};
};

QImage::Format formatFor(const Header &h)
{
    // Tested before the depth so that grey with alpha, two samples per pixel, also gets a format
    // that can hold the alpha.
    if (h.alpha)
        return QImage::Format_ARGB32;
    return h.depth >= 3 ? QImage::Format_RGB32 : QImage::Format_Grayscale8;
}

// One line of samples (depth per pixel), each checked against maxval.
bool readSamples(ByteReader &in, TextReader &text, const Header &h, std::vector<unsigned> &samples,
                 std::vector<std::uint8_t> &raw)
{
    const size_t count = samples.size();
    if (h.plain()) {
        for (size_t i = 0; i < count; ++i) {
            if (!text.number(samples[i], h.maxval))
                return false;
        }
        return true;
    }
    // Raw samples take two bytes, high byte first, as soon as maxval passes 255. The caller sizes
    // raw for two bytes per sample, so both cases fit.
    const int bytes = h.maxval > 255 ? 2 : 1;
    if (!in.read(raw.data(), qsizetype(count) * bytes))
        return false;
    for (size_t i = 0; i < count; ++i) {
        samples[i] = bytes == 2 ? u16BE(raw.data() + 2 * i) : raw[i];
        if (samples[i] > h.maxval)
            return false;
    }
    return true;
}

bool readBitmapLine(ByteReader &in, TextReader &text, const Header &h, std::uint8_t *out)
{
    if (h.kind == '1') {
        for (int x = 0; x < h.width; ++x) {
            const int b = text.bit();
            if (b < 0)
                return false;
            // In these files 1 means black, hence the inversion to 0 for black and 255 for white.
            out[x] = b ? 0 : 255;
        }
        return true;
    }
    // Each raw line fills whole bytes, leftmost pixel in the top bit. Ten pixels take (10 + 7) / 8
    // = 2 bytes, and pixel 9 is bit 6 of the second.
    std::vector<std::uint8_t> packed(size_t((h.width + 7) / 8));
    if (!in.read(packed.data(), qsizetype(packed.size())))
        return false;
    for (int x = 0; x < h.width; ++x)
        out[x] = (packed[size_t(x / 8)] >> (7 - x % 8)) & 1 ? 0 : 255;
    return true;
}

bool readRaster(ByteReader &in, TextReader &text, const Header &h, QImage &image)
{
    if (h.bitmap()) {
        for (int y = 0; y < h.height; ++y) {
            if (!readBitmapLine(in, text, h, image.scanLine(y)))
                return false;
        }
        return true;
    }
    const Scale scale(h.maxval);
    // One line's worth of samples and bytes, reused for every line of the picture.
    std::vector<unsigned> samples(size_t(h.width) * size_t(h.depth));
    std::vector<std::uint8_t> raw(samples.size() * 2);
    for (int y = 0; y < h.height; ++y) {
        if (!readSamples(in, text, h, samples, raw))
            return false;
        const unsigned *s = samples.data();
        if (image.format() == QImage::Format_Grayscale8) {
            std::uint8_t *out = image.scanLine(y);
            for (int x = 0; x < h.width; ++x)
                out[x] = scale(s[size_t(x) * size_t(h.depth)]);
            continue;
        }
        // s moves on by h.depth per pixel, so the cases below index the samples of the current
        // pixel only.
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < h.width; ++x, s += h.depth) {
            switch (h.depth) {
            case 1: out[x] = qRgb(scale(s[0]), scale(s[0]), scale(s[0])); break;
            case 2: out[x] = qRgba(scale(s[0]), scale(s[0]), scale(s[0]), scale(s[1])); break;
            case 3: out[x] = qRgb(scale(s[0]), scale(s[1]), scale(s[2])); break;
            default: out[x] = qRgba(scale(s[0]), scale(s[1]), scale(s[2]), h.alpha ? scale(s[3]) : 255); break;
            }
        }
    }
    return true;
}

} // namespace

std::int32_t readNetpbm(QIODevice *device, qint64 memoryLimit, QImage &image)
{
    ByteReader in(device);
    TextReader text(in);
    Header h;
    if (in.next() != 'P')
        return result::unreadableSource;
    const int kind = in.next();
    if (kind < '1' || kind > '7')
        return result::unreadableSource;
    h.kind = char(kind);
    // Both parsers pass through this check for zeros. The classic parser accepts them itself, and
    // a maxval of 0 would make Scale divide by zero.
    if (!(h.kind == '7' ? readPamHeader(in, h) : readClassicHeader(text, h)) || h.width == 0 || h.height == 0
        || h.maxval == 0)
        return result::unreadableSource;

    const QImage::Format format = formatFor(h);
    // Grey costs one byte per pixel and colour four, so a 1000 by 1000 picture counts as 1,000,000
    // or 4,000,000 bytes.
    const qint64 pixelBytes = format == QImage::Format_Grayscale8 ? 1 : 4;
    if (qint64(h.width) * h.height * pixelBytes > memoryLimit)
        return result::sourceTooLarge;
    QImage result;
    // The line buffers grow with the declared width and may fail to allocate; that is reported as
    // too large rather than as a broken file.
    try {
        if (!QImageIOHandler::allocateImage(QSize(h.width, h.height), format, &result))
            return result::sourceTooLarge;
        if (!readRaster(in, text, h, result))
            return result::unreadableSource;
    } catch (const std::bad_alloc &) {
        return result::sourceTooLarge;
    }
    // Assigned only once the whole raster was read, so the caller's image is untouched on failure.
    image = result;
    return result::written;
}

} // namespace qorv::convert
