// Our PCX, SGI, PIC and TGA handlers on their own: run-length coding at
// the edges of its counts, every way a file can be cut short, and headers
// that ask for more memory than allowed; every TGA layout against the
// picture it was made from; the netpbm reader's text rules.
#include "convert/conversion_service.h"
#include "convert/image_formats.h"
#include "convert/netpbm_reader.h"
#include "convert/tiff_reader.h"

#include <QBuffer>
#include <QImageReader>
#include <QTest>

#include <memory>

using namespace qorv::convert;

namespace {

// Any name other than pcx, sgi or tga yields the PIC handler, so a misspelt format in a data row
// would test PIC instead of failing. The caller owns the returned handler.
std::unique_ptr<QImageIOHandler> handlerFor(const QString &format)
{
    if (format == "pcx")
        return std::make_unique<PcxHandler>();
    if (format == "sgi")
        return std::make_unique<SgiHandler>();
    if (format == "tga")
        return std::make_unique<TgaHandler>();
    return std::make_unique<PicHandler>();
}

// A refused write gives an empty array even if some bytes had already reached the buffer, so
// callers can take isEmpty() as "the handler said no".
QByteArray encode(const QString &format, const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Declared after the buffer and so destroyed before it: setDevice() does not take ownership,
    // and the handler must not outlive its device.
    auto handler = handlerFor(format);
    handler->setDevice(&buffer);
    return handler->write(image) ? bytes : QByteArray();
}

// The bytes come by value because QBuffer wants a non-const array to point at. A refusal by
// canRead() and a failure in read() both come back as a null image, and a new handler for each
// call keeps state from one decode out of the next.
QImage decode(const QString &format, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    auto handler = handlerFor(format);
    handler->setDevice(&buffer);
    QImage image;
    if (!handler->canRead() || !handler->read(&image))
        return {};
    return image;
}

// The values travel through the test tables as int and are cast back in runLengthRoundTrip; the
// same number is the "p" part of a row's name, so p2 is Ramp.
enum Pattern { Flat, Alternating, Ramp, HighBytes, Pairs };

// Lines that put runs and literals at and around the coders' limits
// (63 for PCX, 127 for SGI, 128 and 65535 for PIC).
QImage patterned(int width, Pattern pattern, bool alpha)
{
    QImage img(width, 3, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < width; ++x) {
            int v = 0;
            switch (pattern) {
            case Flat: v = 0xC7; break;
            // 0xC0 and 0x3F lie on either side of the PCX limit: a byte with its two top bits set
            // reads there as a run count, so 0xC0 needs a count byte even when it stands alone,
            // and 0x3F does not.
            case Alternating: v = (x & 1) ? 0xC0 : 0x3F; break;
            case Ramp: v = (x + y) & 0xff; break;
            // Runs through 0xC0 to 0xFF, all the values PCX has to escape, while green, the
            // complement, goes from 0x3F down to 0 and needs no escape.
            case HighBytes: v = 0xC0 + (x % 64); break;
            // Runs of exactly two, the shortest there can be. The product is taken before the
            // mask: x = 14 and 15 both give 7 * 37 = 259, which becomes 3.
            case Pairs: v = (x / 2) * 37 & 0xff; break;
            }
            // Green mirrors red, and blue moves by 50 a line, so a coder that mixes up planes or
            // lines shows. With alpha, x * 3 wraps at x = 86 (258 becomes 2). Column 0 has alpha 0
            // but keeps its colour, since ARGB32 is not premultiplied.
            img.setPixel(x, y, qRgba(v, 255 - v, (v + y * 50) & 0xff, alpha ? (x * 3) & 0xff : 255));
        }
    return img;
}

// A TGA file made from a picture, as the format describes it: type (1, 2,
// 3, +8 for run-length), bits a stored value, bits a map entry, the
// descriptor's origin bits (0x10 right to left, 0x20 top down) and alpha
// bits. Map indices start at 2 so that the map's first index counts.
// Five-bit values are taken from the top of each byte; the pictures below
// use only 0, 131 and 255, which five bits keep exactly.
struct TgaLayout {
    // The tests fill this by position as {type, depth, mapBits, origin, alphaBits}, so the order
    // of the fields matters. The last two are combined into one descriptor byte by tgaFile.
    int type = 2;
    int depth = 24;
    int mapBits = 0;
    int origin = 0;
    int alphaBits = 0;
};

void putValue(QByteArray &out, QRgb c, int bits)
{
    // Rounds to the nearest of 32 steps: 131 gives (4061 + 127) / 255 = 16, and 16 * 255 / 31 is
    // 131 again once the fraction is dropped.
    auto five = [](int v) { return (v * 31 + 127) / 255; };
    switch (bits) {
    case 8: out.append(char(qRed(c))); break;
    case 15:
    case 16: {
        // Red is in bits 10 to 14, green in 5 to 9, blue in 0 to 4, and the top bit is alpha cut
        // at 128. Opaque (0, 131, 255) gives 0x821F, stored low byte first as 1F 82. The top bit
        // is written for 15-bit values too, where the reader has to ignore it.
        const int v = five(qRed(c)) << 10 | five(qGreen(c)) << 5 | five(qBlue(c)) | (qAlpha(c) >= 128 ? 0x8000 : 0);
        out.append(char(v & 0xff)).append(char(v >> 8));
        break;
    }
    case 24: out.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))); break;
    case 32: out.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append(char(qAlpha(c))); break;
    }
}

constexpr int tgaMapFirst = 2;

QByteArray tgaFile(const QImage &picture, const TgaLayout &l)
{
    // Drops the run-length bit, so 9, 10 and 11 build the same values as 1, 2 and 3 and differ
    // only in how they are packed at the end.
    const int base = l.type & 7;
    QList<QRgb> map;
    QList<QByteArray> values; // stored values in file order
    for (int r = 0; r < picture.height(); ++r) {
        // The loops walk in file order and look up the matching picture pixel. Without 0x20 the
        // first line in the file is the bottom one: r = 0 reads y = 2 of a three-line picture.
        const int y = (l.origin & 0x20) ? r : picture.height() - 1 - r;
        for (int c = 0; c < picture.width(); ++c) {
            const int x = (l.origin & 0x10) ? picture.width() - 1 - c : c;
            const QRgb colour = picture.pixel(x, y);
            QByteArray v;
            if (base == 1) {
                // Colours enter the map in the order the file first uses them. Alpha is part of
                // the comparison, so one colour at two alpha levels takes two entries.
                if (!map.contains(colour))
                    map.append(colour);
                // The first colour gets index 2, the second 3. The 21 pixels of the test picture
                // can't take an index past 22, so one byte is enough at depth 8.
                const int index = int(map.indexOf(colour)) + tgaMapFirst;
                v.append(char(index & 0xff));
                if (l.depth == 16)
                    v.append(char(index >> 8));
            } else if (base == 3) {
                v.append(char(qRed(colour)));
                // A 16-bit grey value is a grey byte followed by an alpha byte, not one 16-bit
                // number.
                if (l.depth == 16)
                    v.append(char(qAlpha(colour)));
            } else {
                putValue(v, colour, l.depth);
            }
            values.append(v);
        }
    }
    // Fields left alone stay zero. The two-byte fields below get just their low byte, which limits
    // width, height and map length to 255.
    QByteArray file(18, '\0');
    file[0] = 3; // an image id, skipped
    file[1] = base == 1 ? 1 : 0;
    file[2] = char(l.type);
    if (base == 1) {
        file[3] = tgaMapFirst;
        file[5] = char(map.size());
        file[7] = char(l.mapBits);
    }
    file[12] = char(picture.width());
    file[14] = char(picture.height());
    file[16] = char(l.depth);
    file[17] = char(l.origin | l.alphaBits);
    // Must be as long as the count in byte 0. The order after the header is fixed: id, colour map,
    // pixel data; tgaRefused_data computes an offset from it.
    file.append("id!");
    for (QRgb c : map)
        putValue(file, c, l.mapBits);
    if (!(l.type & 8)) {
        for (const QByteArray &v : values)
            file.append(v);
        return file;
    }
    // Runs of equal values, literals otherwise; packets cross line ends.
    for (qsizetype i = 0; i < values.size();) {
        qsizetype run = 1;
        // A packet holds at most 128 pixels, because its header keeps the count less one in seven
        // bits. Of 131 equal values, 128 go in one packet and 3 in the next.
        while (i + run < values.size() && run < 128 && values[i + run] == values[i])
            ++run;
        if (run > 1) {
            // The top bit marks a run, and the value follows once: three equal pixels give 0x82
            // and one value.
            file.append(char(0x80 | (run - 1))).append(values[i]);
            i += run;
            continue;
        }
        qsizetype n = 1;
        // Grows the literal while neighbours differ. For a b c c it stops at n = 3, having taken
        // the first c; the step back makes it 2, and the next turn writes c c as a run. At the end
        // of the values there is nothing to step back for.
        while (i + n < values.size() && n < 128 && values[i + n] != values[i + n - 1])
            ++n;
        if (i + n < values.size() && n > 1)
            --n; // leave the first of a run to the run
        // Top bit clear means literal: the count less one, then that many values in full.
        file.append(char(n - 1));
        for (qsizetype k = 0; k < n; ++k)
            file.append(values[i + k]);
        i += n;
    }
    return file;
}

// 7x3, with runs (also across line ends) and single pixels; alpha 0, 128
// and 255 when asked for (one bit keeps only 0 and 255), zero everywhere
// for no levels, grey when asked.
QImage tgaPicture(bool grey, int alphaLevels)
{
    static constexpr int levels[] = {0, 131, 255};
    QImage img(7, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) {
            const int k = x < 3 ? 2 : (x + y) % 3;
            const int r = levels[k], g = levels[(k + y) % 3], b = levels[(k + 2 * x) % 3];
            // Three levels cycle with x + 2y, two levels alternate by column starting with 255,
            // and 0 makes the whole picture transparent. Any other number, 1 in the tables, means
            // opaque.
            const int a = alphaLevels == 3 ? levels[(x + 2 * y) % 3]
                : alphaLevels == 2         ? (x % 2 ? 0 : 255)
                : alphaLevels == 0         ? 0
                                           : 255;
            // The picture is not premultiplied, so pixels with alpha 0 keep their colours. The
            // tests that expect alpha to be ignored need those colours back.
            img.setPixel(x, y, grey ? qRgba(r, r, r, a) : qRgba(r, g, b, a));
        }
    return img;
}

// Appends a version-2 extension area and footer whose alpha attribute
// type is the given one.
QByteArray withExtension(QByteArray file, int attributeType)
{
    // The extension area starts where the file ended so far, and the footer has to point there.
    // Two bytes of the offset are filled in below, so the file must be shorter than 64 KiB.
    const qsizetype offset = file.size();
    QByteArray extension(495, '\0');
    // The area opens with its own size, low byte first: 495 is 0x01EF, stored as EF 01. The
    // attribute type is its last byte.
    extension[0] = char(495 & 0xff);
    extension[1] = char(495 >> 8);
    extension[494] = char(attributeType);
    file.append(extension);
    // Extension offset, then a developer directory offset left at zero. With the 17 characters of
    // the signature and its closing zero, this makes the 26 bytes that a reader looks for at the
    // end of the file.
    QByteArray footer(8, '\0');
    footer[0] = char(offset & 0xff);
    footer[1] = char(offset >> 8);
    footer.append("TRUEVISION-XFILE.");
    // Added separately, because appending a C string stops before its terminating zero.
    footer.append('\0');
    return file.append(footer);
}

// The picture's colours with full alpha (Qt's own conversion to RGB32
// would premultiply them).
QImage opaque(const QImage &picture)
{
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.setPixel(x, y, out.pixel(x, y) | 0xff000000u);
    return out;
}

// A one-line little-endian TIFF of grey samples (or RGB when there are
// three a pixel), uncompressed, in one strip; sampleFormat 1 unsigned,
// 2 signed, 3 floating point.
QByteArray tiffLine(int bits, int sampleFormat, int samplesPerPixel, const QList<qint64> &samples)
{
    QByteArray data;
    // Low byte first. The cast to unsigned keeps the two's complement bits of negative samples: at
    // 16 bits, -1 becomes FF FF and -32768 becomes 00 80.
    for (const qint64 v : samples)
        for (int byte = 0; byte < bits / 8; ++byte)
            data.append(char((quint64(v) >> (8 * byte)) & 0xff));
    // The sample count must be a multiple of samplesPerPixel: six RGB samples make a line of two
    // pixels.
    const int width = int(samples.size()) / samplesPerPixel;
    struct Entry {
        quint16 tag, type;
        quint32 count, value;
    };
    // 8 + 2 + 144 + 4 + 8 = 166. The first 12 is the number of entries below and the second the
    // bytes in each, so adding or removing an entry means changing this sum, or the strip offset
    // will be wrong.
    const quint32 dataOffset = 8 + 2 + 12 * 12 + 4 + 8; // header, directory, then the bits-per-sample triple
    // One short fits in the entry's four-byte value field. Three take six bytes, so the entry
    // holds an offset instead: 166 - 8 = 158, where the triple is written.
    const quint32 bitsValue = samplesPerPixel == 1 ? quint32(bits) : dataOffset - 8;
    // TIFF wants directory entries in ascending tag order, so a new one has to go in its place and
    // not at the end.
    const Entry entries[] = {
        {256, 3, 1, quint32(width)}, {257, 3, 1, 1}, {258, 3, quint32(samplesPerPixel), bitsValue}, {259, 3, 1, 1},
        {262, 3, 1, samplesPerPixel == 1 ? 1u : 2u}, {273, 4, 1, dataOffset}, {277, 3, 1, quint32(samplesPerPixel)},
        {278, 3, 1, 1}, {279, 4, 1, quint32(data.size())}, {284, 3, 1, 1}, {296, 3, 1, 1},
        {339, 3, 1, quint32(sampleFormat)},
    };
    // The length is given because the header contains zero bytes, at which a plain C string would
    // end. Its last four bytes say that the directory starts at offset 8.
    QByteArray file("II*\0\x08\0\0\0", 8);
    auto put = [&file](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file.append(char((v >> (8 * i)) & 0xff));
    };
    put(std::size(entries), 2);
    for (const Entry &e : entries) {
        put(e.tag, 2);
        put(e.type, 2);
        put(e.count, 4);
        put(e.value, 4); // a short value sits in the low bytes, little-endian
    }
    // A next-directory offset of zero: this is the only picture in the file.
    put(0, 4);
    // Written for grey files as well, where nothing refers to it, so that the samples start at the
    // same offset in both cases.
    for (int i = 0; i < 4; ++i) // bits per sample of each of up to three samples, padded
        put(i < 3 ? quint32(bits) : 0, 2);
    return file.append(data);
}

// The caller gets the result code and the picture together, so that a test can check that a
// refusal leaves no picture and also which reason was given.
QImage readTiffBytes(QByteArray bytes, std::int32_t &code)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TiffPicture picture = readTiff(&buffer, qint64(1) << 30);
    code = picture.code;
    return picture.image;
}

QImage readNetpbmBytes(QByteArray bytes, std::int32_t &code)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImage image;
    code = readNetpbm(&buffer, qint64(1) << 30, image);
    return image;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once for each row.
class TestConvertFormats : public QObject {
    Q_OBJECT

private slots:
    void runLengthRoundTrip_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("pattern");
        QTest::addColumn<bool>("alpha");
        for (const char *format : {"pcx", "sgi", "pic"})
            for (int width : {1, 2, 63, 64, 65, 127, 128, 129, 130, 257, 65535})
                for (int pattern : {Flat, Alternating, Ramp, HighBytes, Pairs}) {
                    // At full width two patterns stay: Flat, where a whole line is a single run,
                    // and Ramp, where red differs between any two neighbours and the line has to
                    // be cut into literals.
                    if (width == 65535 && pattern != Flat && pattern != Ramp)
                        continue;
                    // Wrapping the name in QByteArray compares the text; two plain char pointers
                    // would be compared by address. PCX rows get no alpha.
                    const bool alpha = QByteArray(format) != "pcx" && pattern == Ramp;
                    QTest::addRow("%s w%d p%d", format, width, pattern) << QString(format) << width << pattern << alpha;
                }
    }

    void runLengthRoundTrip()
    {
        QFETCH(QString, format);
        QFETCH(int, width);
        QFETCH(int, pattern);
        QFETCH(bool, alpha);
        const QImage original = patterned(width, Pattern(pattern), alpha);
        const QByteArray bytes = encode(format, original);
        // encode() returns an empty array when the handler refuses, so this row checks for a
        // refusal and has nothing to decode.
        if (format == "pcx" && width == 65535) {
            QVERIFY(bytes.isEmpty()); // an even byte count per line no longer fits 16 bits
            return;
        }
        QVERIFY(!bytes.isEmpty());
        const QImage back = decode(format, bytes);
        // The reader may pick another pixel format, so the result is converted before comparing. A
        // failed decode stays a null image through the conversion and shows up here as a mismatch.
        QCOMPARE(back.convertToFormat(original.format()), original);
    }

    void cutShort_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("alpha");
        for (const char *format : {"pcx", "sgi", "pic"}) {
            QTest::addRow("%s", format) << QString(format) << false;
            QTest::addRow("%s alpha", format) << QString(format) << true;
        }
    }

    // Every prefix of a valid file either fails to decode or decodes to the
    // whole picture (a PCX file may lose its trailing palette to a grey
    // one, which for a grey picture is the same thing).
    void cutShort()
    {
        QFETCH(QString, format);
        QFETCH(bool, alpha);
        QImage original = patterned(37, Ramp, alpha);
        // Makes the PCX file a palette one with a grey palette at its end, the case in which a
        // lost palette does no harm. It also drops the alpha, so both PCX rows test opaque grey.
        if (format == "pcx")
            original = original.convertToFormat(QImage::Format_Grayscale8);
        const QByteArray whole = encode(format, original);
        // Prefixes are compared with what the whole file decodes to, not with the original; that
        // the two agree is the business of runLengthRoundTrip.
        const QImage full = decode(format, whole);
        QVERIFY(!full.isNull());
        int decodedPrefixes = 0;
        for (qsizetype n = 0; n < whole.size(); ++n) {
            const QImage part = decode(format, whole.left(n));
            if (part.isNull())
                continue;
            ++decodedPrefixes;
            QCOMPARE(part.convertToFormat(QImage::Format_ARGB32), full.convertToFormat(QImage::Format_ARGB32));
        }
        // The palette is a marker byte and 256 * 3 = 768 colour bytes. The prefixes that still
        // have all the pixels run from 769 bytes short to one byte short, which is 769 of them.
        // SGI and PIC have no such optional end.
        QCOMPARE(decodedPrefixes, format == "pcx" ? 769 : 0); // only the palette may go missing
    }

    void hugeDeclaredSize_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("header");
        // 65535 x 65536 pixels, 24-bit, in lines of 65535 bytes a plane.
        QByteArray pcx(128, '\0');
        pcx[0] = 0x0A; pcx[1] = 5; pcx[2] = 1; pcx[3] = 8; pcx[65] = 3;
        // PCX stores the last column and line, not the size: 0xFFFE is column 65534, so the width
        // is 65535, and 0xFFFF makes 65536 lines.
        pcx[8] = char(0xfe); pcx[9] = pcx[10] = pcx[11] = char(0xff);
        pcx[66] = pcx[67] = char(0xff);
        // 65535 x 65535, four channels, run-length encoded.
        QByteArray sgi(512, '\0');
        sgi[0] = 0x01; sgi[1] = char(0xDA); sgi[2] = 1; sgi[3] = 1; sgi[5] = 3;
        // SGI numbers have their high byte first, so a channel count of 4 goes into byte 11, the
        // second of its pair; 65535 looks the same in either order.
        sgi[6] = sgi[7] = sgi[8] = sgi[9] = char(0xff); sgi[11] = 4;
        // 65535 x 65535, one RGBA packet.
        QByteArray pic(108, '\0');
        pic[0] = 0x53; pic[1] = char(0x80); pic[2] = char(0xF6); pic[3] = 0x34;
        pic.replace(88, 4, "PICT");
        pic[92] = pic[93] = pic[94] = pic[95] = char(0xff);
        // The last four bytes are the packet description: no further packet, 8 bits a channel,
        // mixed run-length coding, and a mask of the red, green, blue and alpha bits.
        pic[105] = 8; pic[106] = 2; pic[107] = char(0xF0);
        QTest::newRow("pcx") << "pcx" << pcx;
        QTest::newRow("sgi") << "sgi" << sgi;
        QTest::newRow("pic") << "pic" << pic;
        // 65535 x 65535, 32-bit, run-length encoded.
        QTest::newRow("tga") << "tga" << QByteArray::fromHex("00000a000000000000000000ffffffff2008");
    }

    // The header alone is there: the size is reported, the read refused by
    // the allocation limit instead of allocating 16 GiB.
    void hugeDeclaredSize()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, header);
        // In megabytes, and global to the process: the limit stays in force for the slots that run
        // after this one.
        QImageReader::setAllocationLimit(256);
        QBuffer buffer(&header);
        buffer.open(QIODevice::ReadOnly);
        auto handler = handlerFor(format);
        handler->setDevice(&buffer);
        QVERIFY(handler->canRead());
        const QSize size = handler->option(QImageIOHandler::Size).toSize();
        // Widened before multiplying, because 65535 * 65535 = 4294836225 does not fit in an int.
        QVERIFY(qint64(size.width()) * size.height() > qint64(65000) * 65000);
        QImage image;
        QVERIFY(!handler->read(&image));
        QVERIFY(image.isNull());
    }

    void tgaLayouts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("mapBits");
        QTest::addColumn<int>("alphaBits");
        QTest::addColumn<int>("alphaLevels"); // in the picture: 1 opaque, 2 on/off, 3 three levels
        QTest::addColumn<bool>("keepsAlpha");
        struct Layout {
            int base, depth, mapBits, alphaBits, alphaLevels;
            bool keepsAlpha;
        };
        // 13 layouts, each plain and run-length coded from four origins, make 104 rows. Some store
        // alpha without declaring it: 16-bit colour whose top bit varies, and 16-bit grey with a
        // varying second byte. Both must come back opaque.
        const Layout layouts[] = {
            {2, 24, 0, 0, 1, false}, {2, 32, 0, 8, 3, true}, {2, 16, 0, 1, 2, true},
            {2, 16, 0, 0, 2, false}, {2, 15, 0, 0, 1, false}, {1, 8, 24, 0, 1, false}, {1, 8, 32, 8, 3, true},
            {1, 8, 16, 1, 2, true}, {1, 8, 15, 0, 1, false}, {1, 16, 24, 0, 1, false}, {3, 8, 0, 0, 1, false},
            {3, 16, 0, 8, 3, true}, {3, 16, 0, 0, 3, false},
        };
        for (const Layout &l : layouts)
            for (int rle : {0, 8})
                for (int origin : {0x00, 0x10, 0x20, 0x30})
                    QTest::addRow("type %d depth %d map %d alpha %d origin %02x", l.base + rle, l.depth, l.mapBits,
                                  l.alphaBits, origin)
                        << l.base + rle << l.depth << l.mapBits << (origin | l.alphaBits) << l.alphaLevels
                        << l.keepsAlpha;
    }

    // Every type, depth, map entry size and origin reads back as the
    // picture it was made from; alpha where the attribute bits say (32-bit
    // values without them: tgaUndeclaredAlpha).
    void tgaLayouts()
    {
        QFETCH(int, type);
        QFETCH(int, depth);
        QFETCH(int, mapBits);
        QFETCH(int, alphaBits);
        QFETCH(int, alphaLevels);
        QFETCH(bool, keepsAlpha);
        const QImage picture = tgaPicture((type & 7) == 3, alphaLevels);
        // The alphaBits column carries the whole descriptor byte, as the table puts the origin
        // into it. 0x28, for example, splits into origin 0x20 and 8 alpha bits.
        const QByteArray file = tgaFile(picture, {type, depth, mapBits, alphaBits & 0x30, alphaBits & 0x0f});
        const QImage expected = keepsAlpha ? picture : opaque(picture);
        // The second file says in its extension area that it has alpha. The result must not
        // change, even where keepsAlpha is false: for these layouts the extension does not bring
        // in alpha that the header leaves undeclared.
        for (const QByteArray &withFooter : {file, withExtension(file, 3)}) {
            const QImage back = decode("tga", withFooter);
            QVERIFY(!back.isNull());
            // Checked apart from the pixels, because an image with an alpha channel that is 255
            // throughout would pass the comparison below.
            QCOMPARE(back.hasAlphaChannel(), keepsAlpha);
            QCOMPARE(back.convertToFormat(QImage::Format_ARGB32), expected);
        }
    }

    void tgaUndeclaredAlpha_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("origin");
        QTest::addColumn<int>("alphaLevels"); // 0: zero in every pixel
        QTest::addColumn<int>("attributeType"); // of a version-2 extension area, -1 without one
        QTest::addColumn<bool>("keepsAlpha");
        for (int type : {2, 10, 1, 9})
            for (int origin : {0x00, 0x20, 0x30}) {
                QTest::addRow("type %d origin %02x alpha", type, origin) << type << origin << 3 << -1 << true;
                QTest::addRow("type %d origin %02x on/off alpha", type, origin) << type << origin << 2 << -1 << true;
                QTest::addRow("type %d origin %02x zero alpha", type, origin) << type << origin << 0 << -1 << false;
            }
        QTest::newRow("extension says no alpha") << 10 << 0x20 << 3 << 0 << false;
        QTest::newRow("extension says ignore") << 10 << 0x20 << 3 << 1 << false;
        QTest::newRow("extension says alpha") << 10 << 0x20 << 3 << 3 << true;
        // With the extension vouching for the alpha, the rule about zero in every pixel no longer
        // applies, and the picture comes back wholly transparent with its colours intact.
        QTest::newRow("extension says alpha, zero everywhere") << 10 << 0x20 << 0 << 3 << true;
    }

    // 32-bit values whose header declares no attribute bits: the fourth
    // byte is alpha unless it is zero in every pixel, or an extension area
    // says otherwise.
    void tgaUndeclaredAlpha()
    {
        QFETCH(int, type);
        QFETCH(int, origin);
        QFETCH(int, alphaLevels);
        QFETCH(int, attributeType);
        QFETCH(bool, keepsAlpha);
        const QImage picture = tgaPicture(false, alphaLevels);
        const bool mapped = (type & 7) == 1;
        // In colour-mapped files the 32-bit values are the map entries and the pixels are 8-bit
        // indices. The final 0 is what leaves the alpha undeclared.
        QByteArray file = tgaFile(picture, {type, mapped ? 8 : 32, mapped ? 32 : 0, origin, 0});
        if (attributeType >= 0)
            file = withExtension(file, attributeType);
        const QImage back = decode("tga", file);
        QVERIFY(!back.isNull());
        QCOMPARE(back.hasAlphaChannel(), keepsAlpha);
        QCOMPARE(back.convertToFormat(QImage::Format_ARGB32), keepsAlpha ? picture : opaque(picture));
    }

    void tgaAlphaAttribute_data()
    {
        QTest::addColumn<int>("attributeType");
        QTest::addColumn<QString>("alpha");
        QTest::newRow("no alpha") << 0 << "none";
        QTest::newRow("undefined, ignore") << 1 << "none";
        QTest::newRow("undefined, retain") << 2 << "none";
        QTest::newRow("alpha") << 3 << "straight";
        QTest::newRow("premultiplied") << 4 << "premultiplied";
    }

    // The extension area of a version-2 file decides what the alpha bits
    // hold.
    void tgaAlphaAttribute()
    {
        QFETCH(int, attributeType);
        QFETCH(QString, alpha);
        const QImage picture = tgaPicture(false, 3);
        // In the file as stored: premultiplied colours when the file says so.
        QImage stored = picture;
        if (alpha == "premultiplied") {
            stored = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // Relabels the bytes without converting them, so that tgaFile reads the multiplied
            // numbers as they stand: 255 at alpha 131 is stored as 131. Without this, pixel()
            // would divide the alpha out again.
            stored.reinterpretAsFormat(QImage::Format_ARGB32);
        }
        const QImage back = decode("tga", withExtension(tgaFile(stored, {10, 32, 0, 0x20, 8}), attributeType));
        QVERIFY(!back.isNull());
        QImage expected;
        if (alpha == "none")
            expected = opaque(picture);
        else if (alpha == "straight")
            expected = picture;
        else
            expected = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Premultiplying loses detail, such as the colour of pixels with alpha 0. The expected
        // picture goes through the same conversion, so both sides have lost the same.
        QCOMPARE(back.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
    }

    void tgaRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("headerPlausible");
        const QImage picture = tgaPicture(false, 1);
        const QByteArray mapped = tgaFile(picture, {1, 8, 24, 0, 0});
        const int mapLength = mapped[5];
        // One byte a pixel from here on, in file order, so firstIndex + 20 is the last of the 21
        // pixels.
        const qsizetype firstIndex = 18 + 3 + 3 * mapLength; // header, id, map
        QByteArray above = mapped, below = mapped;
        // Valid indices run from 2 to mapLength + 1. This is the first one beyond them, and the
        // line below uses 1, just under them.
        above[firstIndex + 5] = char(tgaMapFirst + mapLength);
        below[firstIndex + 20] = char(tgaMapFirst - 1);
        QTest::newRow("map index past the map") << above << true;
        QTest::newRow("map index before the map's first") << below << true;
        // 2 x 1 pixels, run-length: one run of three.
        QByteArray overrun = QByteArray::fromHex("00000a000000000000000000020001001800") + QByteArray::fromHex("82ffffff");
        QTest::newRow("run past the last pixel") << overrun << true;
        // A literal header of 02 announces three pixels, and all nine bytes for them are there.
        // What has to be refused is the count against the two-pixel picture, not a lack of data.
        QByteArray literalOverrun = overrun.left(18) + QByteArray::fromHex("02") + QByteArray(9, 'x');
        QTest::newRow("literal packet past the last pixel") << literalOverrun << true;
        QByteArray header = tgaFile(picture, {2, 24, 0, 0, 0});
        // Each copy differs from a valid file in one byte, so a refusal can be traced to that
        // field. In noMap the map's bytes are still in the file; just the flag is cleared.
        QByteArray badType = header, noWidth = header, badDepth = header, noMap = mapped, badMapEntry = mapped,
                   interleaved = header;
        badType[2] = 4;
        noWidth[12] = 0;
        badDepth[16] = 12;
        noMap[1] = 0;
        badMapEntry[7] = 20;
        interleaved[17] = char(0x40);
        QTest::newRow("type 4") << badType << false;
        QTest::newRow("no width") << noWidth << false;
        QTest::newRow("12 bits a pixel") << badDepth << false;
        QTest::newRow("colour-mapped without a map") << noMap << false;
        QTest::newRow("20-bit map entries") << badMapEntry << false;
        QTest::newRow("interleaved lines") << interleaved << false;
    }

    void tgaRefused()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, headerPlausible);
        QBuffer buffer(&file);
        buffer.open(QIODevice::ReadOnly);
        TgaHandler handler;
        handler.setDevice(&buffer);
        // canRead() is expected to judge the header alone: faults in the pixel data still give
        // true here and come to light in read().
        QCOMPARE(handler.canRead(), headerPlausible);
        QImage image;
        // Called even after canRead() said no, so read() has to turn down a bad header by itself.
        QVERIFY(!handler.read(&image));
    }

    void tgaCutShort_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("mapBits");
        QTest::newRow("true colour") << 2 << 24 << 0;
        QTest::newRow("true colour, run-length") << 10 << 32 << 0;
        QTest::newRow("colour-mapped, run-length") << 9 << 8 << 32;
        QTest::newRow("grey, run-length") << 11 << 16 << 0;
    }

    // No prefix of a file decodes: the pixel data ends with the file.
    void tgaCutShort()
    {
        QFETCH(int, type);
        QFETCH(int, depth);
        QFETCH(int, mapBits);
        const QByteArray whole = tgaFile(tgaPicture((type & 7) == 3, 3), {type, depth, mapBits, 0, 8});
        QVERIFY(!decode("tga", whole).isNull());
        // Starts with the empty file. There is no footer, so the last byte belongs to the pixel
        // data and even the longest prefix lacks part of a value.
        for (qsizetype n = 0; n < whole.size(); ++n)
            QVERIFY2(decode("tga", whole.left(n)).isNull(), qPrintable(QString::number(n)));
    }

    void tiffSamples_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<QRgb>>("pixels");
        const auto grey = [](std::initializer_list<int> values) {
            QList<QRgb> out;
            for (const int v : values)
                out.append(qRgb(v, v, v));
            return out;
        };
        // Signed samples: the lowest value black, the highest white, zero
        // just above the middle.
        QTest::newRow("signed 8 bit") << tiffLine(8, 2, 1, {-128, -1, 0, 1, 127}) << grey({0, 127, 128, 129, 255});
        // Half the range is added, then the result is scaled and rounded: 16384 becomes 49152, and
        // 49152 / 257 = 191.25 gives 191. Taking the high byte instead would give 192.
        QTest::newRow("signed 16 bit") << tiffLine(16, 2, 1, {-32768, -1, 0, 16384, 32767})
                                       << grey({0, 127, 128, 191, 255});
        QTest::newRow("signed 32 bit") << tiffLine(32, 2, 1, {-2147483648LL, -1, 0, 1073741824, 2147483647})
                                       << grey({0, 127, 128, 191, 255});
        QTest::newRow("signed 16 bit RGB") << tiffLine(16, 2, 3, {-32768, 0, 32767, 32767, -32768, -1})
                                           << QList<QRgb>{qRgb(0, 128, 255), qRgb(255, 0, 127)};
        // The same bits unsigned, for contrast.
        QTest::newRow("unsigned 16 bit") << tiffLine(16, 1, 1, {0, 32767, 32768, 49152, 65535})
                                         << grey({0, 127, 128, 191, 255});
        QTest::newRow("unsigned 8 bit, high bit set") << tiffLine(8, 1, 1, {0x80, 0xff}) << grey({128, 255});
    }

    void tiffSamples()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<QRgb>, pixels);
        std::int32_t code = 0;
        const QImage image = readTiffBytes(file, code).convertToFormat(QImage::Format_ARGB32);
        // Checked before size and pixels, so that a failed read is reported by its code rather
        // than as an empty picture.
        QCOMPARE(code, result::written);
        QCOMPARE(image.size(), QSize(int(pixels.size()), 1));
        QList<QRgb> got;
        for (int x = 0; x < image.width(); ++x)
            got.append(image.pixel(x, 0));
        QCOMPARE(got, pixels);
    }

    // Floating-point samples have no range that readers agree on.
    void tiffSamplesRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        // The first sample is the bit pattern of 1.0, here and in the 16-bit row, so these are
        // ordinary numbers and it is the sample format that gets refused.
        QTest::newRow("32-bit floating point") << tiffLine(32, 3, 1, {0x3f800000, 0});
        QTest::newRow("16-bit floating point") << tiffLine(16, 3, 1, {0x3c00, 0});
    }

    void tiffSamplesRefused()
    {
        QFETCH(QByteArray, file);
        std::int32_t code = 0;
        QVERIFY(readTiffBytes(file, code).isNull());
        QCOMPARE(code, result::unreadableSource);
    }

    void netpbmText_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<QRgb>>("pixels");
        const QRgb k = qRgb(0, 0, 0), w = qRgb(255, 255, 255);
        // In P1 a 1 is black and a 0 white. The digits need no space between them: 010 is the
        // first line, 111 the second.
        QTest::newRow("P1 without separators") << QByteArray("P1\n3 2\n010111") << 3 << QList<QRgb>{w, k, w, k, k, k};
        // A comment runs to the end of its line and takes digits with it: the 0 after #d is not a
        // pixel, which leaves 0 1 0 1 1 1.
        QTest::newRow("P1 comments in the header and between digits")
            << QByteArray("P1#a\n3#b\n2\n0#c\n1 0\n1#d 0\n11") << 3 << QList<QRgb>{w, k, w, k, k, k};
        // Nine pixels take two bytes a line, the last seven bits being padding. 80 80 is black,
        // seven white, black; 7F 00 is white, seven black, white. The literal macro keeps the zero
        // byte, at which a QByteArray made from a plain C string would end.
        QTest::newRow("P4 padded lines") << QByteArrayLiteral("P4\n9 2\n\x80\x80\x7f\x00") << 9
                                         << QList<QRgb>{k, w, w, w, w, w, w, w, k, w, k, k, k, k, k, k, k, w};
        // 4 of 7 is 145.7: netpbm rounds to 146.
        QTest::newRow("P2 maxval 7") << QByteArray("P2 3 1 7\n0 4 7") << 3
                                     << QList<QRgb>{k, qRgb(146, 146, 146), w};
        QTest::newRow("P3 comments between values")
            << QByteArray("P3\n# size\n1 1\n255\n10 # red\n20\n#green\n30\n") << 1 << QList<QRgb>{qRgb(10, 20, 30)};
        // High byte first: 0x01F4 is 500 of 1000, or 127.5, which rounds up to 128, and 0x03E8 is
        // the full 1000.
        QTest::newRow("P5 two bytes a sample") << QByteArrayLiteral("P5 2 1 1000\n\x01\xf4\x03\xe8") << 2
                                               << QList<QRgb>{qRgb(128, 128, 128), w};
        // The newline that ends the comment is also the one whitespace character before the
        // raster, so the pixel starts at the very next byte.
        QTest::newRow("P6 comment after maxval") << QByteArray("P6 1 1 255#x\n\x01\x02\x03") << 1
                                                 << QList<QRgb>{qRgb(1, 2, 3)};
        QTest::newRow("P7 grey and alpha")
            << QByteArray("P7\nWIDTH 2\nHEIGHT 1\n# note\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n"
                          "\x10\x80\xff\xff")
            << 2 << QList<QRgb>{qRgba(16, 16, 16, 128), w};
        // 15 is the full value and 7 of 15 is 7 * 17 = 119.
        QTest::newRow("P7 RGB maxval 15")
            << QByteArrayLiteral("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 15\nTUPLTYPE RGB\nENDHDR\n\x0f\x00\x07") << 1
            << QList<QRgb>{qRgb(255, 0, 119)};
        // Here 1 is white and 0 black, the reverse of P1 and P4.
        QTest::newRow("P7 black and white") << QByteArrayLiteral("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 1\n"
                                                          "TUPLTYPE BLACKANDWHITE\nENDHDR\n\x00\x01")
                                            << 2 << QList<QRgb>{k, w};
    }

    void netpbmText()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, width);
        QFETCH(QList<QRgb>, pixels);
        std::int32_t code = 0;
        const QImage image = readNetpbmBytes(file, code).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(code, result::written);
        // The height follows from the list, so a row must give a whole number of lines.
        QCOMPARE(image.size(), QSize(width, int(pixels.size()) / width));
        QList<QRgb> got;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                got.append(image.pixel(x, y));
        QCOMPARE(got, pixels);
    }

    void netpbmRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("code");
        // The codes are cast to int because QFETCH needs the very type the column was declared
        // with.
        QTest::newRow("value above maxval") << QByteArray("P2 1 1 7 8") << int(result::unreadableSource);
        QTest::newRow("raw value above maxval") << QByteArray("P5 1 1 7\n\x08") << int(result::unreadableSource);
        QTest::newRow("P1 digit 2") << QByteArray("P1 2 1 02") << int(result::unreadableSource);
        QTest::newRow("raster cut short") << QByteArray("P6 2 1 255\n\x01\x02\x03") << int(result::unreadableSource);
        QTest::newRow("plain raster cut short") << QByteArray("P3 1 1 255 1 2") << int(result::unreadableSource);
        QTest::newRow("maxval 0") << QByteArrayLiteral("P5 1 1 0\n\x00") << int(result::unreadableSource);
        QTest::newRow("maxval 65536") << QByteArray("P2 1 1 65536 0") << int(result::unreadableSource);
        QTest::newRow("width 0") << QByteArray("P2 0 1 255 ") << int(result::unreadableSource);
        QTest::newRow("letters for a number") << QByteArray("P2 a 1 255 0") << int(result::unreadableSource);
        QTest::newRow("unknown PAM keyword")
            << QByteArrayLiteral("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nCOLOUR 1\nENDHDR\n\x00")
            << int(result::unreadableSource);
        // All five samples are present, so it is the depth that is refused and not a short raster.
        QTest::newRow("PAM depth 5")
            << QByteArray("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 5\nMAXVAL 255\nENDHDR\n12345")
            << int(result::unreadableSource);
        // 65535 * 65535 is 4294836225, about four times the limit given to the reader. No raster
        // follows, yet the code is not the one for a short file: the size has to be checked before
        // any pixels are read.
        QTest::newRow("2 G pixels declared") << QByteArray("P5 65535 65535 255\n") << int(result::sourceTooLarge);
    }

    void netpbmRefused()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, code);
        std::int32_t got = 0;
        QVERIFY(readNetpbmBytes(file, got).isNull());
        QCOMPARE(got, code);
    }
};

// Runs without a GUI application object, so no display is needed; QImage and the handlers work
// without one.
QTEST_GUILESS_MAIN(TestConvertFormats)
#include "tst_convert_formats.moc"
