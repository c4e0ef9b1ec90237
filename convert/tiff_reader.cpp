/*
 * Decodes a TIFF picture from a QIODevice into a QImage within a memory limit. readTiff opens the
 * device through libtiff callbacks, checks the declared sizes, and lets ownLayout decide between
 * two paths. On the first, readStrips or readTiles decode into a Band, which rounds samples to 8
 * bits, and storeBand turns them into colours. On the second, readThroughRgba leaves the
 * conversion to libtiff. One Layout carries the file's properties through all of this; its width
 * and height must be set before ownLayout runs.
 */
#include "convert/tiff_reader.h"

#include "convert/conversion_service.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

namespace qorv::convert {

namespace {

// libtiff reads the device through these.
tsize_t readDevice(thandle_t handle, tdata_t buffer, tsize_t size)
{
    // A failed device read gives -1, which differs from the size asked for, so libtiff takes it as
    // an error.
    return tsize_t(static_cast<QIODevice *>(handle)->read(static_cast<char *>(buffer), qint64(size)));
}

// The file is opened for reading only, but libtiff's open call still takes a write callback.
tsize_t writeNothing(thandle_t, tdata_t, tsize_t) { return 0; }

toff_t seekDevice(thandle_t handle, toff_t offset, int whence)
{
    auto *device = static_cast<QIODevice *>(handle);
    // toff_t is unsigned, so a backward step arrives as a huge number; the cast makes it negative
    // again. With SEEK_CUR at position 100, an offset of -4 leads to 96.
    qint64 position = qint64(offset);
    if (whence == SEEK_CUR)
        position += device->pos();
    else if (whence == SEEK_END)
        position += device->size();
    // libtiff expects the new absolute position, or -1 as toff_t when the seek failed.
    return position >= 0 && device->seek(position) ? toff_t(position) : toff_t(-1);
}

// TIFFClose calls this; the device belongs to readTiff's caller and stays open.
int closeNothing(thandle_t) { return 0; }
toff_t deviceSize(thandle_t handle) { return toff_t(static_cast<QIODevice *>(handle)->size()); }
// Returning 0 reports that nothing was mapped. The "m" in the open mode also turns mapping off, so
// content is read through readDevice.
int mapNothing(thandle_t, tdata_t *, toff_t *) { return 0; }
void unmapNothing(thandle_t, tdata_t, toff_t) {}

// A corrupt file is an answer (-3), not something to print.
int quiet(TIFF *, void *, const char *, const char *, va_list) { return 1; }

// Lets TiffHandle close the file on every return from readTiff, and also when an exception is
// thrown.
struct TiffClose {
    void operator()(TIFF *tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffClose>;

// Gives an empty handle when libtiff does not accept the content.
TiffHandle open(QIODevice *device, qint64 memoryLimit)
{
#if TIFFLIB_VERSION >= 20221213
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    // Caps each single allocation libtiff makes for this file, not their sum. It already applies
    // while the directory is read, before readTiff can compare any size with the limit.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(std::min<qint64>(memoryLimit, qint64(1) << 62)));
    TIFF *tif = TIFFClientOpenExt("source", "rm", device, readDevice, writeNothing, seekDevice, closeNothing,
                                  deviceSize, mapNothing, unmapNothing, options);
    // libtiff copies what it needs from the options, so they can be freed whether or not the open
    // succeeded.
    TIFFOpenOptionsFree(options);
#else
    (void)memoryLimit;
    TIFF *tif = TIFFClientOpen("source", "rm", device, readDevice, writeNothing, seekDevice, closeNothing,
                               deviceSize, mapNothing, unmapNothing);
#endif
    return TiffHandle(tif);
}

// The change that brings the stored pixels upright. RIGHTTOP, for example, means the first stored
// row is the picture's right side, so a quarter turn clockwise is needed. Unknown values count as
// upright.
QImageIOHandler::Transformations transformationOf(int orientation)
{
    switch (orientation) {
    case ORIENTATION_TOPRIGHT: return QImageIOHandler::TransformationMirror;
    case ORIENTATION_BOTRIGHT: return QImageIOHandler::TransformationRotate180;
    case ORIENTATION_BOTLEFT: return QImageIOHandler::TransformationFlip;
    case ORIENTATION_LEFTTOP: return QImageIOHandler::TransformationFlipAndRotate90;
    case ORIENTATION_RIGHTTOP: return QImageIOHandler::TransformationRotate90;
    case ORIENTATION_RIGHTBOT: return QImageIOHandler::TransformationMirrorAndRotate90;
    case ORIENTATION_LEFTBOT: return QImageIOHandler::TransformationRotate270;
    default: return QImageIOHandler::TransformationNone;
    }
}

// readTiff fills width and height, ownLayout the rest. Band keeps a reference to it, so it has to
// outlive every Band.
struct Layout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bits = 1;
    int samples = 1;
    int photometric = PHOTOMETRIC_MINISBLACK;
    bool planar = false;
    bool tiled = false;
    std::uint32_t bandHeight = 0; // rows a strip or a row of tiles holds
    std::uint32_t tileWidth = 0;
    int colourSamples = 1;
    int alphaSample = -1; // index of the alpha sample, -1 without one
    bool associatedAlpha = false;
    bool signedSamples = false;
    // The three colour tables of a palette file. They point into memory owned by libtiff and are
    // valid only while the TIFF handle is open.
    const std::uint16_t *map[3] = {nullptr, nullptr, nullptr};
    int mapShift = 8;
};

// Whether our own sample reading handles the file; false sends it through
// libtiff's RGBA conversion.
bool ownLayout(TIFF *tif, Layout &l)
{
    std::uint16_t bits = 1, samples = 1, format = SAMPLEFORMAT_UINT, photometric = 0, planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    // libtiff supplies no default for this tag, so without it the number of samples decides.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    l.bits = bits;
    l.samples = samples;
    l.photometric = photometric;
    l.planar = planar == PLANARCONFIG_SEPARATE;
    // Signed samples are read with their range moved up by half, so that
    // the lowest value is black and the highest white, as for unsigned
    // ones. Floating point has no agreed range and is refused.
    l.signedSamples = format == SAMPLEFORMAT_INT;
    if (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_VOID && !l.signedSamples)
        return false;
    // sampleAt returns a sample in 32 bits, so wider ones cannot be handled here.
    if (bits < 1 || bits > 32 || samples < 1)
        return false;
    switch (photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE: l.colourSamples = 1; break;
    case PHOTOMETRIC_RGB: l.colourSamples = 3; break;
    case PHOTOMETRIC_SEPARATED: {
        std::uint16_t inks = INKSET_CMYK;
        TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inks);
        if (inks != INKSET_CMYK)
            return false;
        l.colourSamples = 4;
        break;
    }
    case PHOTOMETRIC_PALETTE:
        // A Band keeps the index in one byte, which limits palettes to 8 bits. The tables hold
        // 2^bits entries each, so an index can never lie outside them.
        if (bits > 8 || l.signedSamples || !TIFFGetField(tif, TIFFTAG_COLORMAP, &l.map[0], &l.map[1], &l.map[2]))
            return false;
        // Entries are 16 bits, of which the high byte counts (as libtiff
        // and other readers take them); some writers put 8-bit values
        // there, recognised as a map with no entry above 255.
        l.mapShift = 0;
        // One entry above 255 in any of the three tables sets the shift to 8 for all: 0xff00
        // becomes 255. If none is found the shift stays 0 and 255 is taken as it is.
        for (int c = 0; c < 3; ++c)
            for (unsigned i = 0; i < (1u << bits); ++i)
                l.mapShift = l.map[c][i] > 255 ? 8 : l.mapShift;
        l.colourSamples = 1;
        break;
    default: return false;
    }
    // colourOf reads colourSamples samples of each pixel without checking, so they must be there.
    if (samples < l.colourSamples)
        return false;
    std::uint16_t extraCount = 0;
    std::uint16_t *extra = nullptr;
    // Only the first extra sample can be alpha, and it follows the colours directly: in RGB with
    // four samples it has index 3. Further extra samples are decoded but not used.
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0
        && samples > l.colourSamples && (extra[0] == EXTRASAMPLE_UNASSALPHA || extra[0] == EXTRASAMPLE_ASSOCALPHA)) {
        l.alphaSample = l.colourSamples;
        l.associatedAlpha = extra[0] == EXTRASAMPLE_ASSOCALPHA;
    }
    l.tiled = TIFFIsTiled(tif);
    if (l.tiled) {
        std::uint32_t tileWidth = 0, tileLength = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
        l.tileWidth = tileWidth;
        l.bandHeight = tileLength;
    } else {
        // Without the tag libtiff answers with the largest 32-bit number, meaning a single strip;
        // the minimum turns that into the picture's height.
        std::uint32_t rows = l.height;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
        l.bandHeight = std::min(rows, l.height);
    }
    // The band loops in readStrips and readTiles advance by these values, so a zero would keep
    // them from ending.
    return l.bandHeight > 0 && (!l.tiled || l.tileWidth > 0);
}

// The n-th sample of a line of packed samples of any width up to 32 bits.
// 8-, 16-, 24- and 32-bit samples come in the machine's order (libtiff
// swaps them); other widths are packed high bit first.
std::uint32_t sampleAt(const std::uint8_t *line, std::uint64_t n, int bits)
{
    switch (bits) {
    case 8: return line[n];
    case 16: {
        std::uint16_t v;
        std::memcpy(&v, line + 2 * n, 2);
        return v;
    }
    case 24: {
        const std::uint8_t *p = line + 3 * n;
        return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
                                               : std::uint32_t(p[2]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[0]) << 16;
    }
    case 32: {
        std::uint32_t v;
        std::memcpy(&v, line + 4 * n, 4);
        return v;
    }
    }
    // Collects the sample from the high bit down, at most one byte per step. Sample 1 of 12-bit
    // data starts at bit 12: the low four bits of byte 1 come first, then all eight of byte 2.
    std::uint64_t bit = n * std::uint64_t(bits);
    std::uint32_t v = 0;
    for (int left = bits; left > 0;) {
        const int inByte = 8 - int(bit % 8);
        const int take = std::min(left, inByte);
        const unsigned byte = line[bit / 8];
        v = (v << take) | ((byte >> (inByte - take)) & ((1u << take) - 1));
        left -= take;
        bit += std::uint64_t(take);
    }
    return v;
}

// A band of lines, each sample already rounded to 8 bits (palette indices
// kept as they are), samples of a pixel side by side.
class Band {
public:
    // max_ is the largest value of the sample width, 4095 for 12 bits, and serves as the divisor
    // in scaled(). signFlip_ is the top bit of a signed sample, or 0, which leaves unsigned values
    // unchanged.
    Band(const Layout &l, std::uint32_t rows) : l_(l), max_(l.bits == 32 ? 0xffffffffull : (1ull << l.bits) - 1),
        signFlip_(l.signedSamples ? std::uint32_t(1) << (l.bits - 1) : 0)
    {
        data_.resize(size_t(l.width) * size_t(rows) * size_t(l.samples));
    }

    // row counts from the top of the band, not of the picture.
    std::uint8_t *pixel(std::uint32_t row, std::uint32_t x)
    {
        return data_.data() + (size_t(row) * l_.width + x) * size_t(l_.samples);
    }

    // Samples of one decoded line: count pixels starting at x, either all
    // samples of each pixel (contiguous) or just the one of plane.
    void put(std::uint32_t row, std::uint32_t x, std::uint32_t count, const std::uint8_t *line, int plane)
    {
        // A negative plane means contiguous data. Otherwise the line holds one sample per pixel,
        // written to every samples-th byte: plane 2 of three fills bytes 2, 5, 8 and so on, so a
        // pixel is complete only after put() has run for each plane.
        const int perPixel = plane < 0 ? l_.samples : 1;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint8_t *out = pixel(row, x + i) + (plane < 0 ? 0 : plane);
            for (int s = 0; s < perPixel; ++s)
                out[s] = scaled(sampleAt(line, std::uint64_t(i) * perPixel + s, l_.bits));
        }
    }

private:
    std::uint8_t scaled(std::uint32_t v) const
    {
        v ^= signFlip_; // two's complement moved up by half its range
        // A palette index must not be stretched, and 8-bit samples already have the right range.
        if (l_.photometric == PHOTOMETRIC_PALETTE || l_.bits == 8)
            return std::uint8_t(v);
        // Rounds to nearest: the 4-bit value 7 gives (7 * 255 + 7) / 15 = 119, and the maximum
        // gives 255. The product of a 32-bit sample needs the 64 bits.
        return std::uint8_t((std::uint64_t(v) * 255 + max_ / 2) / max_);
    }

    const Layout &l_;
    std::uint64_t max_;
    std::uint32_t signFlip_;
    std::vector<std::uint8_t> data_;
};

// a * b / 255 rounded to nearest without a division, for factors from 0 to 255: 51 and 200 give
// 40. The result never exceeds either factor.
inline std::uint8_t mulDiv255(int a, int b)
{
    const int t = a * b + 128;
    return std::uint8_t(((t >> 8) + t) >> 8);
}

// s points to the 8-bit samples of one pixel, as Band::pixel() returns them.
QRgb colourOf(const Layout &l, const std::uint8_t *s)
{
    const int a = l.alphaSample >= 0 ? s[l.alphaSample] : 255;
    switch (l.photometric) {
    case PHOTOMETRIC_MINISBLACK: return qRgba(s[0], s[0], s[0], a);
    case PHOTOMETRIC_MINISWHITE: return qRgba(255 - s[0], 255 - s[0], 255 - s[0], a);
    case PHOTOMETRIC_RGB: return qRgba(s[0], s[1], s[2], a);
    case PHOTOMETRIC_SEPARATED: {
        // Samples are ink amounts, so black limits how bright a channel can be. Black 55 leaves
        // 200; cyan 51 takes 40 of that, giving red 160. The difference cannot go below zero.
        const int notBlack = 255 - s[3];
        return qRgba(notBlack - mulDiv255(s[0], notBlack), notBlack - mulDiv255(s[1], notBlack),
                     notBlack - mulDiv255(s[2], notBlack), a);
    }
    default: // palette
        return qRgba(l.map[0][s[0]] >> l.mapShift, l.map[1][s[0]] >> l.mapShift, l.map[2][s[0]] >> l.mapShift, a);
    }
}

// Writes the first rows lines of the band to the image, starting at image line firstRow.
void storeBand(const Layout &l, Band &band, std::uint32_t firstRow, std::uint32_t rows, QImage &image)
{
    for (std::uint32_t r = 0; r < rows; ++r) {
        const int y = int(firstRow + r);
        if (image.format() == QImage::Format_Grayscale8) {
            // readTiff picks this format only for grey pictures without alpha, where red, green
            // and blue are equal, so red alone is enough.
            std::uint8_t *out = image.scanLine(y);
            for (std::uint32_t x = 0; x < l.width; ++x)
                out[x] = std::uint8_t(qRed(colourOf(l, band.pixel(r, x))));
            continue;
        }
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (std::uint32_t x = 0; x < l.width; ++x) {
            QRgb c = colourOf(l, band.pixel(r, x));
            if (l.associatedAlpha) { // keep within the premultiplied range
                const int a = qAlpha(c);
                c = qRgba(std::min(qRed(c), a), std::min(qGreen(c), a), std::min(qBlue(c), a), a);
            }
            out[x] = c;
        }
    }
}

// Contiguous strips line by line, so that a picture stored in one strip
// is never held twice; planar strips a strip of each plane at a time.
bool readStrips(TIFF *tif, const Layout &l, QImage &image)
{
    const tmsize_t lineBytes = TIFFScanlineSize(tif);
    if (lineBytes <= 0)
        return false;
    std::vector<std::uint8_t> line(static_cast<size_t>(lineBytes));
    if (!l.planar) {
        Band band(l, 1);
        for (std::uint32_t row = 0; row < l.height; ++row) {
            // Rows are asked for in ascending order, because compressed strips can only be decoded
            // forwards.
            if (TIFFReadScanline(tif, line.data(), row, 0) < 0)
                return false;
            band.put(0, 0, l.width, line.data(), -1);
            storeBand(l, band, row, 1, image);
        }
        return true;
    }
    const tmsize_t stripBytes = TIFFStripSize(tif);
    if (stripBytes < lineBytes)
        return false;
    std::vector<std::uint8_t> strip(static_cast<size_t>(stripBytes));
    Band band(l, l.bandHeight);
    for (std::uint32_t first = 0; first < l.height; first += l.bandHeight) {
        // The last strip may be shorter: 250 lines in strips of 100 give 100, 100 and 50.
        const std::uint32_t rows = std::min(l.bandHeight, l.height - first);
        for (int plane = 0; plane < l.samples; ++plane) {
            const tmsize_t got =
                TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, first, std::uint16_t(plane)), strip.data(), stripBytes);
            // Also catches the -1 of a failed read. Only the lines that are used must be present,
            // so a short last strip is accepted.
            if (got < lineBytes * tmsize_t(rows))
                return false;
            for (std::uint32_t r = 0; r < rows; ++r)
                band.put(r, 0, l.width, strip.data() + tmsize_t(r) * lineBytes, plane);
        }
        // Waits until all planes are in the band, since a colour needs every sample of its pixel.
        storeBand(l, band, first, rows, image);
    }
    return true;
}

bool readTiles(TIFF *tif, const Layout &l, QImage &image)
{
    const tmsize_t tileBytes = TIFFTileSize(tif);
    const tmsize_t lineBytes = TIFFTileRowSize(tif);
    // Ensures that bandHeight lines of lineBytes fit in the tile buffer, which the line offsets
    // below rely on.
    if (tileBytes <= 0 || lineBytes <= 0 || lineBytes * tmsize_t(l.bandHeight) > tileBytes)
        return false;
    std::vector<std::uint8_t> tile(static_cast<size_t>(tileBytes));
    Band band(l, l.bandHeight);
    for (std::uint32_t first = 0; first < l.height; first += l.bandHeight) {
        const std::uint32_t rows = std::min(l.bandHeight, l.height - first);
        for (std::uint32_t x = 0; x < l.width; x += l.tileWidth) {
            // Tiles at the right edge are padded to full width, and the padding is skipped: at
            // width 1000 with tiles of 256, the fourth gives 232 columns.
            const std::uint32_t columns = std::min(l.tileWidth, l.width - x);
            for (int plane = 0; plane < (l.planar ? l.samples : 1); ++plane) {
                const ttile_t index = TIFFComputeTile(tif, x, first, 0, std::uint16_t(plane));
                if (TIFFReadEncodedTile(tif, index, tile.data(), tileBytes) < lineBytes * tmsize_t(rows))
                    return false;
                for (std::uint32_t r = 0; r < rows; ++r)
                    band.put(r, x, columns, tile.data() + tmsize_t(r) * lineBytes, l.planar ? plane : -1);
            }
        }
        storeBand(l, band, first, rows, image);
    }
    return true;
}

// Everything else libtiff can turn into RGBA (it premultiplies alpha, and
// applies the orientation itself).
bool readThroughRgba(TIFF *tif, const Layout &l, QImage &image, bool hasAlpha)
{
    char message[1024];
    if (!TIFFRGBAImageOK(tif, message))
        return false;
    // Both formats use four bytes per pixel and so have no padding between lines, which lets
    // libtiff fill the image as one continuous raster.
    image = QImage(int(l.width), int(l.height), hasAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // readTiff catches this and reports sourceTooLarge, while a false return means an unreadable
    // source.
    if (image.isNull())
        throw std::bad_alloc();
    auto *raster = reinterpret_cast<std::uint32_t *>(image.bits());
    // The last argument makes libtiff stop at the first error instead of carrying on with a partly
    // decoded picture.
    if (!TIFFReadRGBAImageOriented(tif, l.width, l.height, raster, ORIENTATION_TOPLEFT, 1))
        return false;
    const size_t count = size_t(l.width) * l.height;
    for (size_t i = 0; i < count; ++i) {
        // libtiff keeps red in the lowest byte, QRgb keeps blue there, so each pixel is repacked
        // in place: opaque red 0xff0000ff becomes 0xffff0000.
        const std::uint32_t v = raster[i];
        raster[i] = qRgba(int(TIFFGetR(v)), int(TIFFGetG(v)), int(TIFFGetB(v)), hasAlpha ? int(TIFFGetA(v)) : 255);
    }
    return true;
}

} // namespace

TiffPicture readTiff(QIODevice *device, qint64 memoryLimit)
{
    TiffHandle tif = open(device, memoryLimit);
    if (!tif)
        return {result::unreadableSource, {}};
    Layout l;
    // QImage takes its sizes as int, hence the upper bound.
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &l.width) || !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &l.height)
        || l.width == 0 || l.height == 0 || l.width > 0x7fffffffu || l.height > 0x7fffffffu)
        return {result::unreadableSource, {}};
    // Counts four bytes per pixel whatever the final format, so a grey picture is measured like a
    // coloured one. A 10000 by 10000 picture needs 400,000,000 bytes.
    if (qint64(l.width) * l.height * 4 > memoryLimit)
        return {result::sourceTooLarge, {}};
    try {
        if (!ownLayout(tif.get(), l)) {
            std::uint16_t extraCount = 0;
            std::uint16_t *extra = nullptr;
            // On this path any extra sample counts as alpha, whatever its declared kind.
            const bool hasAlpha = TIFFGetField(tif.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0;
            QImage image;
            if (!readThroughRgba(tif.get(), l, image, hasAlpha))
                return {result::unreadableSource, {}};
            return {result::written, image};
        }
        // A band holds a strip's or a row of tiles' worth of lines; one tile,
        // strip or line is decoded at a time. A tile's size is declared apart
        // from the picture's: a few hundred bytes can ask for gigabytes.
        const qint64 bandLines = l.tiled || l.planar ? l.bandHeight : 1;
        const qint64 decoded = l.tiled ? qint64(TIFFTileSize64(tif.get()))
                               : l.planar ? qint64(TIFFStripSize64(tif.get()))
                                          : qint64(TIFFScanlineSize64(tif.get()));
        // (Divided, not multiplied: a tile's height times the width can
        // overflow.)
        const qint64 perLine = qint64(l.width) * l.samples;
        if (decoded < 0 || decoded > memoryLimit)
            return {result::sourceTooLarge, {}};
        // What remains after the image and the decode buffer must hold the band. For 1000 by 1000
        // RGB at 8 bits and a limit of 5,000,000, contiguous tiles of 256 by 256 leave 803,392
        // bytes, room for 267 lines of 3000, so 256 pass. Tiles of 512 by 512 leave room for only
        // 71 and are refused.
        const qint64 left = memoryLimit - qint64(l.width) * l.height * 4 - decoded;
        if (left < 0 || bandLines > left / std::max<qint64>(perLine, 1))
            return {result::sourceTooLarge, {}};
        // storeBand writes one byte per pixel for Grayscale8 and a QRgb for any other format, so a
        // format added here must suit one of the two.
        QImage::Format format = QImage::Format_RGB32;
        if (l.alphaSample >= 0)
            format = l.associatedAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32;
        else if (l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE)
            format = QImage::Format_Grayscale8;
        QImage image(int(l.width), int(l.height), format);
        if (image.isNull())
            return {result::sourceTooLarge, {}};
        if (!(l.tiled ? readTiles(tif.get(), l, image) : readStrips(tif.get(), l, image)))
            return {result::unreadableSource, {}};
        // The pixels stay as stored; the transformation is handed back with them for the caller to
        // apply.
        std::uint16_t orientation = ORIENTATION_TOPLEFT;
        TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ORIENTATION, &orientation);
        return {result::written, image, transformationOf(orientation)};
    } catch (const std::bad_alloc &) {
        return {result::sourceTooLarge, {}};
    }
}

} // namespace qorv::convert
