// The conversion service as the converter tab sees it: result codes, what
// is left on disk after success and failure, and that every output can be
// read back.
#include "convert/conversion_service.h"
#include "convert/pixel_forms.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <functional>

using namespace qorv::convert;

namespace {

using Call = std::function<std::int32_t(ConversionService &, const QString &, const QString &)>;

// The calls the converter tab makes, with its arguments, plus the variants.
const QList<QPair<QString, Call>> &calls()
{
    // Built on the first call and shared afterwards. The names do more than label rows:
    // expectedReduction() and the tests pick their expectation by exact name or prefix, so
    // renaming an entry can silently move it to another branch.
    static const QList<QPair<QString, Call>> list = {
        {"sgi", [](ConversionService &s, const QString &a, const QString &b) { return s.toSgi(a, b); }},
        {"pic", [](ConversionService &s, const QString &a, const QString &b) { return s.toPic(a, b); }},
        {"pcx", [](ConversionService &s, const QString &a, const QString &b) { return s.toPcx(a, b); }},
        {"pbm", [](ConversionService &s, const QString &a, const QString &b) { return s.toPbm(a, b); }},
        {"pgm binary", [](ConversionService &s, const QString &a, const QString &b) { return s.toPgm(a, b, true); }},
        {"pgm plain", [](ConversionService &s, const QString &a, const QString &b) { return s.toPgm(a, b, false); }},
        {"bmp", [](ConversionService &s, const QString &a, const QString &b) { return s.toBmp(a, b); }},
        {"tif", [](ConversionService &s, const QString &a, const QString &b) { return s.toTif(a, b, false); }},
        {"tif lzw", [](ConversionService &s, const QString &a, const QString &b) { return s.toTif(a, b, true); }},
        {"png 1", [](ConversionService &s, const QString &a, const QString &b) { return s.toPng(a, b, 1); }},
        {"png 8", [](ConversionService &s, const QString &a, const QString &b) { return s.toPng(a, b, 8); }},
        {"png 24", [](ConversionService &s, const QString &a, const QString &b) { return s.toPng(a, b, 24); }},
        {"png 32", [](ConversionService &s, const QString &a, const QString &b) { return s.toPng(a, b, 32); }},
        {"ppm binary", [](ConversionService &s, const QString &a, const QString &b) { return s.toPpm(a, b, true); }},
        {"ppm plain", [](ConversionService &s, const QString &a, const QString &b) { return s.toPpm(a, b, false); }},
        {"jpg", [](ConversionService &s, const QString &a, const QString &b) { return s.toJpg(a, b, false, 100, true, 0); }},
        {"jpg progressive", [](ConversionService &s, const QString &a, const QString &b) { return s.toJpg(a, b, true, 100, false, 0); }},
    };
    return list;
}

// Linear search that returns a copy of the stored function. An unknown name ends the whole run
// through qFatal(), which does not return, so no value is needed after the loop and a mistyped row
// name cannot pass unnoticed.
Call callNamed(const QString &name)
{
    for (const auto &c : calls())
        if (c.first == name)
            return c.second;
    qFatal("no call %s", qPrintable(name));
}

// Colourful, with runs and noise, so run-length coders see both.
QImage sample(int w, int h, bool alpha)
{
    // The format decides whether alpha counts: in RGB32 it is ignored, and the pixels below are
    // written with 255 to match.
    QImage img(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Repeatable pseudo-noise from 0 to 250, so every run sees the same picture. Pixel
            // (1,0) gives 7919 % 251 = 138 and pixel (0,1) gives 104729 % 251 = 62.
            const int noise = (x * 7919 + y * 104729) % 251;
            // In the left third red and blue stay constant along a row while green still climbs.
            // Below a width of three, w / 3 is 0 and no column is flat.
            const bool flat = x < w / 3;
            // Green runs from 0 in the first column to 255 in the last; the max() avoids a
            // division by zero when the picture is one pixel wide. With alpha on, values cover the
            // fully transparent end too: pixel (0,0) has alpha 0 but red 200.
            img.setPixel(x, y, qRgba(flat ? 200 : noise, (x * 255) / std::max(1, w - 1), flat ? 17 : (y * 37) % 256,
                                     alpha ? (x * 13 + y) % 256 : 255));
        }
    return img;
}

// What each target is expected to keep of an RGBA or RGB picture.
QImage expectedReduction(const QImage &src, const QString &call)
{
    // Works on a converted copy. Each pixel depends only on its own old value, so reading and
    // writing the same image in one pass is enough.
    QImage rgb = src.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = rgb.pixel(x, y);
            // luma() and isDark() come from the service's own headers, so the expectation follows
            // the same grey weights and threshold as those helpers and does not test the formula
            // itself.
            const int g = luma(c);
            // The default keeps the pixel with its alpha, which is what sgi, pic, tif and 32-bit
            // png fall through to. The branches build their result with qRgb(), which sets alpha
            // to 255: colour under transparency is kept as it is, not blended with a background.
            QRgb out = c;
            if (call.startsWith("pbm") || call == "png 1")
                out = isDark(std::uint8_t(g)) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            else if (call.startsWith("pgm") || call == "png 8") // the sample has far more than 256 colours
                out = qRgb(g, g, g);
            else if (!(call == "sgi" || call == "pic" || call.startsWith("tif") || call == "png 32"))
                out = qRgb(qRed(c), qGreen(c), qBlue(c));
            rgb.setPixel(x, y, out);
        }
    return rgb;
}

// Peak signal-to-noise ratio in decibels over red, green and blue; alpha is ignored, so an opaque
// JPEG can be compared with a source that has alpha. The image b must cover the size of a, because
// both are read at the same coordinates.
double psnr(const QImage &a, const QImage &b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                sum += d * d;
        }
    // The mean is taken over three samples a pixel. If every sample is off by one, the mean square
    // error is 1 and the result about 48.1 dB; the limit of 45 used by the tests corresponds to an
    // error of about 2.06.
    const double mse = sum / (3.0 * a.width() * a.height());
    // Identical pictures would divide by zero, so they get 99, well above the limit the tests ask
    // for.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// A file that cannot be opened gives the same empty array as an empty file, so a missing output
// shows up as a failed comparison in the caller.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The checks in here record a failure but return only from this helper; the calling test carries
// on to its next statement.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    // Opening for writing truncates what was there, so rows can reuse a name. The file is closed
    // when f goes out of scope, before the service reads it.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The bitwise, reflected CRC-32 that PNG chunks carry: it starts from all ones and is complemented
// at the end. The cast to an unsigned byte matters, since a negative char would be sign-extended
// and disturb the upper 24 bits.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (char ch : data) {
        crc ^= std::uint8_t(ch);
        // Eight steps for each byte. The term 0u - (crc & 1u) is all ones when the bit shifted out
        // is one and zero otherwise, so the polynomial is applied only in the first case without a
        // branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Overwrites four existing bytes, highest first, and never grows the array. 100000 is 0x000186a0
// and becomes 00 01 86 a0.
void putBE32(QByteArray &data, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        data[at + i] = char(v >> (24 - 8 * i));
}

// A PNG whose header declares a size of its own choosing, CRC intact.
QByteArray pngDeclaring(int w, int h)
{
    // Starts from a real 4x4 picture and patches only its header, so the pixel data stays far too
    // small for the declared size.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(4, 4, QImage::Format_RGB32).save(&buffer, "png");
    // After the 8-byte signature and 4-byte length, the chunk type sits at 12, the width at 16 and
    // the height at 20.
    putBE32(png, 16, quint32(w));
    putBE32(png, 20, quint32(h));
    // Has to come after both sizes are patched. The checksum covers the 17 bytes from 12 to 28,
    // which are the type and 13 bytes of header data, and is stored right behind them at 29. With
    // a stale one a reader could reject the file as damaged before judging its size.
    putBE32(png, 29, crc32(png.mid(12, 17)));
    return png;
}

// A TIFF (our uncompressed writer's) whose first directory declares the
// given size.
QByteArray tiffDeclaring(const QString &folder, int w, int h)
{
    // The base file comes from the service itself. If that conversion fails the result is empty,
    // and the rows built from it no longer hold a TIFF.
    ImageConversionService service;
    const QString png = folder + "/tiff-base.png", tif = folder + "/tiff-base.tif";
    QImage(8, 8, QImage::Format_RGB32).save(png);
    if (service.toTif(png, tif, false) != result::written)
        return {};
    QByteArray data = bytesOf(tif);
    // The pointer stays valid through the writes below only because data is not shared: were a
    // copy taken in between, the first write would detach it and p would go on reading the old
    // bytes.
    const auto *p = reinterpret_cast<const std::uint8_t *>(data.constData());
    // Low byte first, so this reads little-endian TIFFs only. The offset of the first directory is
    // the 32-bit value at byte 4, put together from two such reads.
    auto u16 = [p](qsizetype at) { return unsigned(p[at]) | unsigned(p[at + 1]) << 8; };
    const qsizetype ifd = qsizetype(u16(4) | u16(6) << 16);
    // A directory is a 16-bit count followed by 12-byte entries: tag at 0, type at 2, count at 4
    // and the value at 8.
    for (unsigned i = 0; i < u16(ifd); ++i) {
        const qsizetype entry = ifd + 2 + 12 * qsizetype(i);
        const unsigned tag = u16(entry), type = u16(entry + 2);
        // Tags 256 and 257 are width and height; the other entries keep describing the 8x8
        // picture.
        if (tag != 256 && tag != 257)
            continue;
        const quint32 v = quint32(tag == 256 ? w : h);
        // Type 3 is a 16-bit value and takes two bytes, otherwise four are written, low byte
        // first. A height of 9 becomes 09 00 in the short form and 09 00 00 00 in the long one.
        for (int b = 0; b < (type == 3 ? 2 : 4); ++b)
            data[entry + 8 + b] = char(v >> (8 * b));
    }
    return data;
}

// A JPEG whose frame header declares the given size.
QByteArray jpegDeclaring(int w, int h)
{
    QByteArray jpg;
    QBuffer buffer(&jpg);
    buffer.open(QIODevice::WriteOnly);
    QImage(16, 16, QImage::Format_RGB32).save(&buffer, "jpg");
    // From the marker on come two bytes of marker, two of length and one of precision, which puts
    // the height at +5 and the width at +7. Height comes first, and both are stored high byte
    // first: 60000 is ea 60. JPEG headers carry no checksum, so nothing else needs patching.
    const int sof = int(jpg.indexOf("\xff\xc0"));
    jpg[sof + 5] = char(h >> 8);
    jpg[sof + 6] = char(h);
    jpg[sof + 7] = char(w >> 8);
    jpg[sof + 8] = char(w);
    return jpg;
}

// A plain TGA (type 2, 24 bits, no id, no map, bottom line first): its
// first four bytes, 00 00 02 00, are those of a cursor file.
QByteArray tgaOf(const QImage &picture)
{
    // The first 12 of the 18 header bytes. Width and height follow at 12 and 14, low byte first,
    // then the depth and a zero descriptor, which stands for bottom line first.
    QByteArray file = QByteArray::fromHex("000002000000000000000000");
    for (int v : {picture.width(), picture.height()})
        file.append(char(v & 0xff)).append(char(v >> 8));
    file.append(char(24)).append(char(0));
    // Pixels are stored blue, green, red with no padding between rows, so the 9x5 picture used
    // below takes 18 + 135 = 153 bytes and losing a single byte leaves it incomplete.
    for (int y = picture.height() - 1; y >= 0; --y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            file.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        }
    return file;
}

// Appends the lowest bytes of v, low byte first, and drops the rest; 32 in two bytes is 20 00. Up
// to four bytes make sense for a 32-bit value.
void putLE(QByteArray &data, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        data.append(char(v >> (8 * i)));
}

// An icon file of one flat colour per entry, each a bitmap of 24 or 32
// bits; 32 bits keep the colour's alpha, 24 bits mark a transparent colour
// in the mask.
struct IconPicture {
    // Edge of the square in pixels. It is written into single directory bytes, so it has to stay
    // below 256.
    int size;
    int bits;
    // For 24-bit entries only an alpha of exactly 0 has an effect, through the mask; other alpha
    // values are not stored.
    QRgb colour;
};

// Directory and bitmaps grow side by side and are joined at the end, since each directory entry
// needs the size and the position of its bitmap.
QByteArray iconOf(const QList<IconPicture> &pictures)
{
    QByteArray directory, data;
    putLE(directory, 0, 2);
    putLE(directory, 1, 2);
    putLE(directory, quint32(pictures.size()), 2);
    // Offsets count from the start of the file, so the first bitmap lies behind the 6-byte header
    // and one 16-byte entry per picture: 38 for two pictures.
    const int dataStart = 6 + 16 * int(pictures.size());
    for (const IconPicture &p : pictures) {
        // Rows are padded to four bytes. The mask has one bit a pixel, also padded to four bytes,
        // so a width of 8, 16 or 32 takes 4 bytes a mask row.
        const int rowBytes = (p.size * p.bits / 8 + 3) / 4 * 4;
        const int maskBytes = (p.size + 31) / 32 * 4;
        QByteArray bitmap;
        // Header size, width and height. Icons state twice the height because the colour rows and
        // the mask rows are counted together.
        for (quint32 v : {40u, quint32(p.size), quint32(2 * p.size)})
            putLE(bitmap, v, 4);
        putLE(bitmap, 1, 2);
        putLE(bitmap, quint32(p.bits), 2);
        // The remaining header fields stay zero and bring it to the 40 bytes stated in its first
        // field: 12 + 4 + 24.
        bitmap.append(QByteArray(24, '\0'));
        // Rows would be stored bottom first, but with one flat colour their order makes no
        // difference.
        for (int y = 0; y < p.size; ++y) {
            QByteArray row;
            for (int x = 0; x < p.size; ++x) {
                row.append(char(qBlue(p.colour))).append(char(qGreen(p.colour))).append(char(qRed(p.colour)));
                if (p.bits == 32)
                    row.append(char(qAlpha(p.colour)));
            }
            bitmap.append(row.leftJustified(rowBytes, '\0'));
        }
        // A set mask bit means transparent. 32-bit entries leave the mask clear, since their
        // transparency is in the pixels.
        bitmap.append(QByteArray(maskBytes * p.size, p.bits == 24 && qAlpha(p.colour) == 0 ? '\xff' : '\0'));
        directory.append(char(p.size)).append(char(p.size)).append(char(0)).append(char(0));
        putLE(directory, 1, 2);
        putLE(directory, quint32(p.bits), 2);
        putLE(directory, quint32(bitmap.size()), 4);
        // Has to be computed before the bitmap is appended, while data.size() is still the start
        // of this one. A 16-pixel, 32-bit entry takes 40 + 1024 + 64 = 1128 bytes, so in a file of
        // two the second starts at 38 + 1128 = 1166.
        putLE(directory, quint32(dataStart + data.size()), 4);
        data.append(bitmap);
    }
    return directory + data;
}

} // namespace

// Qt Test runs initTestCase() first and then each slot once per row of its _data partner. The
// tests share one temporary folder and the sources made at the start, so a test must not overwrite
// those sources, and new tests need file names of their own.
class TestConvertService : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object and is removed with everything in it. Files from one test
    // stay visible to the later ones.
    QTemporaryDir dir_;
    QString path(const QString &name) const { return dir_.filePath(name); }
    // A 67x41 picture with alpha, the usual source. Tests only read it; the one that overwrites
    // its source works on a copy.
    QString samplePath_;
    // Taller than several of the bands a JPEG source is decoded in, and not
    // a multiple of them, so streamed lines wrap around the band ring and
    // end in a partial band.
    QString tallJpegPath_;
    // The bytes of that file, kept in memory so that cutShortJpeg() can write shortened versions
    // without touching it.
    QByteArray tallJpeg_;

    // What a picture file holds, decoded whole by the service (LZW TIFF
    // goes through Qt's writer with the whole decoded picture, never
    // streamed; the sources here have no alpha for its reader to
    // premultiply).
    QImage decodedWhole(const QString &source)
    {
        // Gives a null image when the conversion fails, which the callers then see as a wrong size
        // or a wrong picture. The output name contains the source's file name, so different
        // sources do not overwrite each other's result.
        ImageConversionService service;
        const QString tif = path("whole-" + QFileInfo(source).fileName() + ".tif");
        if (service.toTif(source, tif, true) != result::written)
            return {};
        return QImage(tif).convertToFormat(QImage::Format_ARGB32);
    }

private slots:
    void initTestCase()
    {
        // A failed check in this slot keeps Qt Test from running the other tests, so they can rely
        // on every file made here.
        QVERIFY(dir_.isValid());
        samplePath_ = path("sample.png");
        QVERIFY(sample(67, 41, true).save(samplePath_));
        writeBytes(path("words.png"), "just some words\n");
        // 70000 is more than a 16-bit size field can hold (65535), while PNG has 32 bits for it: a
        // readable source that some targets cannot express.
        QVERIFY(QImage(70000, 1, QImage::Format_RGB32).save(path("wide.png")));
        tallJpegPath_ = path("tall.jpg");
        QVERIFY(sample(75, 203, false).save(tallJpegPath_, "jpg", 95));
        tallJpeg_ = bytesOf(tallJpegPath_);
        // Black and white, 512x500: Qt's readers count every picture at 4
        // bytes a pixel against the limit (1,024,000 bytes, inside 1 MiB);
        // the picture itself takes 32,000, and a 32-bit working copy on top
        // of that does not fit.
        QImage bw(512, 500, QImage::Format_Mono);
        // Index 0 is black and index 1 red, and fill(1) gives every pixel index 1. At one bit a
        // pixel a row takes 64 bytes, which makes the 32,000 for 500 rows.
        bw.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0)});
        bw.fill(1);
        QVERIFY(bw.save(path("mono.png")));
    }

    void everyTargetKeepsWhatItPromises_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("fromJpeg");
        // Two rows for every call: one from the PNG with alpha and one from the opaque JPEG that
        // is decoded in bands.
        for (const auto &c : calls()) {
            QTest::newRow(qPrintable(c.first)) << c.first << false;
            QTest::newRow(qPrintable(c.first + " from a tall jpeg")) << c.first << true;
        }
    }

    // Converted, converted again to PNG by the service itself (so every
    // output is a valid source) and compared with the documented reduction
    // of the source as decoded whole.
    void everyTargetKeepsWhatItPromises()
    {
        QFETCH(QString, call);
        QFETCH(bool, fromJpeg);
        ImageConversionService service;
        const QString source = fromJpeg ? tallJpegPath_ : samplePath_;
        // The name has no suffix, so the conversion back has to recognise the format from the
        // content alone.
        const QString out = path("out-" + call);
        QCOMPARE(callNamed(call)(service, source, out), result::written);
        const QString back = path("back-" + call + ".png");
        // 32 bits, because a lower depth would reduce the picture again and hide what the first
        // conversion kept.
        QCOMPARE(service.toPng(out, back, 32), result::written);

        // The JPEG reference also goes through the service. Decoders may round differently, and
        // the exact comparison below would then fail for reasons unrelated to streaming.
        const QImage original = fromJpeg ? decodedWhole(source) : QImage(source);
        const QImage decoded = QImage(back).convertToFormat(QImage::Format_ARGB32);
        // Checked first because the comparisons below read both pictures at the same coordinates.
        QCOMPARE(decoded.size(), original.size());
        // Both sides are premultiplied before comparing. The sample's pixel (0,0) has alpha 0, so
        // its red of 200 is lost in the reader but drops out of the original as well.
        if (call.startsWith("tif")) {
            // Qt's TIFF reader premultiplies alpha: colours under low alpha
            // come back as exact as premultiplied 8 bits hold them.
            QCOMPARE(decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                     original.convertToFormat(QImage::Format_ARGB32_Premultiplied));
            return;
        }
        // Lossy, so closeness is measured instead of equality. The alpha of the PNG source does
        // not count here, since psnr() looks at colours only.
        if (call.startsWith("jpg")) {
            QVERIFY2(psnr(decoded, original) >= 45.0, qPrintable(QString::number(psnr(decoded, original))));
            return;
        }
        QCOMPARE(decoded, expectedReduction(original, call));
    }

    void bmpRowsBottomUpAndPadded_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("grey");
        QTest::addColumn<bool>("fromJpeg");
        // Every amount of row padding, for 24 and 8 bits a pixel.
        for (int width : {1, 2, 3, 4, 5})
            for (bool grey : {false, true})
                QTest::newRow(qPrintable(QString("%1 wide, %2").arg(width).arg(grey ? "grey" : "rgb")))
                    << width << 3 << grey << false;
        // Streamed, with rows padded and gathered in several blocks of about
        // 1 MiB, the last one partial (349 + 349 + 2 rows; 1044 + 56), over
        // heights that are no multiple of the decoder's bands.
        QTest::newRow("jpeg, several blocks") << 1001 << 700 << false << true;
        // A grey row of 1001 pixels is padded to 1004 bytes, so 1,048,576 bytes hold 1044 whole
        // rows; a colour row takes 3004 bytes, which gives 349.
        QTest::newRow("grey jpeg, several blocks") << 1001 << 1100 << true << true;
    }

    // The file read field by field: header, grey palette, rows bottom first,
    // padding zero.
    void bmpRowsBottomUpAndPadded()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, grey);
        QFETCH(bool, fromJpeg);
        QImage picture = sample(width, height, false);
        // A grey source is expected to come out as an 8-bit BMP with a palette, everything else as
        // 24 bits without one.
        if (grey)
            picture = picture.convertToFormat(QImage::Format_Grayscale8);
        // Size, kind and source format are all part of the name, so no row reads a file left by
        // another.
        const QString src = path(QString("rows-%1x%2-%3.%4").arg(width).arg(height).arg(grey ? "grey" : "rgb", fromJpeg ? "jpg" : "png"));
        QVERIFY(picture.save(src, nullptr, 95));
        ImageConversionService service;
        const QString out = src + ".bmp";
        QCOMPARE(service.toBmp(src, out), result::written);
        const QImage expected = fromJpeg ? decodedWhole(src) : picture.convertToFormat(QImage::Format_ARGB32);

        const QByteArray bmp = bytesOf(out);
        const auto *b = reinterpret_cast<const std::uint8_t *>(bmp.constData());
        const auto u32 = [b](int at) { return quint32(b[at]) | quint32(b[at + 1]) << 8 | quint32(b[at + 2]) << 16 | quint32(b[at + 3]) << 24; };
        const int bytesPerPixel = grey ? 1 : 3;
        // Rounded up to a multiple of four. In 24 bits, widths 1 to 5 need 1, 2, 3, 0 and 1 bytes
        // of padding; in 8 bits they need 3, 2, 1, 0 and 3.
        const int rowBytes = (width * bytesPerPixel + 3) / 4 * 4;
        // 14 bytes of file header and 40 of picture header, then for grey 256 palette entries of
        // four bytes.
        const int pixelsAt = 54 + (grey ? 1024 : 0);
        // Comes before the field reads because a failure ends the test here, which keeps the reads
        // below inside the data. It also rules out stray bytes at the end: 1x3 in colour is 54 + 3
        // * 4 = 66 bytes.
        QCOMPARE(bmp.size(), qsizetype(pixelsAt) + qsizetype(rowBytes) * height);
        QCOMPARE(bmp.left(2), QByteArray("BM"));
        QCOMPARE(u32(2), quint32(bmp.size()));
        QCOMPARE(u32(10), quint32(pixelsAt));
        QCOMPARE(u32(14), 40u);
        QCOMPARE(u32(18), quint32(width));
        // A positive height is what declares the rows as bottom first; a negative one would mean
        // top first.
        QCOMPARE(u32(22), quint32(height));
        // Two 16-bit fields read as one number: one plane in the low half and the depth in the
        // high half, so 24 bits gives 0x00180001.
        QCOMPARE(u32(26), quint32(1 | (8 * bytesPerPixel) << 16)); // planes, bits a pixel
        QCOMPARE(u32(30), 0u);
        QCOMPARE(u32(34), quint32(rowBytes * height));
        QCOMPARE(u32(46), grey ? 256u : 0u);
        // Entry i has blue, green and red equal to i and a zero fourth byte: entry 128 is
        // 0x00808080. The index therefore equals the grey level, which the pixel loop below relies
        // on.
        for (int i = 0; grey && i < 256; ++i)
            QCOMPARE(u32(54 + 4 * i), quint32(i * 0x010101));

        QImage decoded(width, height, QImage::Format_ARGB32);
        bool paddingZero = true;
        for (int y = 0; y < height; ++y) {
            // Picture row y is file row height - 1 - y: with three rows, the top one is read from
            // the last place in the file.
            const std::uint8_t *row = b + pixelsAt + qsizetype(height - 1 - y) * rowBytes;
            for (int x = 0; x < width; ++x) {
                const std::uint8_t *p = row + x * bytesPerPixel;
                decoded.setPixel(x, y, grey ? qRgb(p[0], p[0], p[0]) : qRgb(p[2], p[1], p[0]));
            }
            // Collected in a flag and checked once after the loops instead of once per byte.
            for (int i = width * bytesPerPixel; i < rowBytes; ++i)
                paddingZero = paddingZero && row[i] == 0;
        }
        QVERIFY(paddingZero);
        QCOMPARE(decoded, expected);
    }

    void jpegSettingsReachTheFile_data()
    {
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<int>("quality");
        QTest::addColumn<bool>("optimise");
        QTest::addColumn<int>("smoothing");
        QTest::newRow("the tab's call") << false << 100 << true << 0;
        QTest::newRow("progressive") << true << 80 << false << 0;
        QTest::newRow("quality 90 keeps colour resolution") << false << 90 << false << 0;
        QTest::newRow("quality 89 halves it") << false << 89 << false << 0;
        QTest::newRow("quality 0") << false << 0 << false << 0;
        QTest::newRow("smoothing") << false << 75 << false << 100;
    }

    // Start-of-frame marker and luma sampling factors from the file itself;
    // optimised tables and smoothing must change the bytes.
    void jpegSettingsReachTheFile()
    {
        QFETCH(bool, progressive);
        QFETCH(int, quality);
        QFETCH(bool, optimise);
        QFETCH(int, smoothing);
        ImageConversionService service;
        const QString out = path("settings.jpg");
        // Written with the same quality and mode but without optimising or smoothing, so a
        // difference between the two files comes from those settings alone.
        const QString plain = path("settings-plain.jpg");
        QCOMPARE(service.toJpg(samplePath_, out, progressive, quality, optimise, smoothing), result::written);
        QCOMPARE(service.toJpg(samplePath_, plain, progressive, quality, false, 0), result::written);
        const QByteArray jpg = bytesOf(out);
        // ff c0 starts a baseline frame and ff c2 a progressive one. Inside the compressed data an
        // ff byte is followed by 00, so pixel data cannot pass for either marker.
        const qsizetype sof = jpg.indexOf(progressive ? "\xff\xc2" : "\xff\xc0");
        QVERIFY(sof > 0);
        QVERIFY(!jpg.contains(progressive ? "\xff\xc0" : "\xff\xc2"));
        // Ten bytes of marker, length, precision, height, width and component count lead to the
        // first component's id, and its sampling factors follow at +11. 0x11 keeps colour at full
        // resolution; 0x22 samples luma twice as densely both ways, which leaves half the colour
        // resolution in each direction.
        QCOMPARE(int(std::uint8_t(jpg[sof + 11])), quality >= 90 ? 0x11 : 0x22);
        if (optimise)
            QVERIFY(jpg.size() < bytesOf(plain).size());
        if (smoothing > 0)
            QVERIFY(jpg != bytesOf(plain));
        QCOMPARE(QImage(out).size(), QSize(67, 41));
    }

    void resultCodes_data()
    {
        QTest::addColumn<QByteArray>("sourceBytes"); // empty with sourceName "-" means none is made
        QTest::addColumn<QString>("sourceName");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("expected");

        // Reading the sample here works because initTestCase() has already run when the rows are
        // built.
        const QByteArray png = bytesOf(samplePath_);
        QByteArray jpg;
        {
            // The inner scope closes the buffer before jpg is cut up below.
            QBuffer b(&jpg);
            b.open(QIODevice::WriteOnly);
            sample(64, 64, false).save(&b, "jpg", 90);
        }
        // The codes stand here as plain numbers, so renumbering the result constants makes these
        // rows fail even though the service still agrees with its own header.
        QTest::newRow("written") << png << "ok.png" << "ok.ppm" << "ppm binary" << 1;
        QTest::newRow("missing source") << QByteArray() << "-" << "x.ppm" << "ppm binary" << -1;
        QTest::newRow("source is a folder") << QByteArray() << "." << "x.ppm" << "ppm binary" << -1;
        QTest::newRow("empty source") << QByteArray() << "empty.png" << "x.ppm" << "ppm binary" << -3;
        QTest::newRow("text named .png") << QByteArray("just some words\n") << "words.png" << "x.ppm" << "ppm binary" << -3;
        QTest::newRow("truncated png") << png.left(png.size() / 2) << "cut.png" << "x.ppm" << "ppm binary" << -3;
        QTest::newRow("truncated jpeg") << jpg.left(jpg.size() / 2) << "cut.jpg" << "x.ppm" << "ppm binary" << -3;
        // The last two bytes are the end-of-image marker: the picture data is complete, yet the
        // source still counts as unreadable.
        QTest::newRow("jpeg missing its last bytes") << jpg.left(jpg.size() - 2) << "end.jpg" << "x.ppm" << "ppm binary" << -3;
        QTest::newRow("png declares 100000x100000") << pngDeclaring(100000, 100000) << "huge.png" << "x.ppm" << "ppm binary" << -2;
        QTest::newRow("jpeg declares 60000x60000") << jpegDeclaring(60000, 60000) << "huge.jpg" << "x.ppm" << "ppm binary" << -2;
        const QByteArray tiff = tiffDeclaring(dir_.path(), 8, 8);
        QTest::newRow("tiff declares 100000x100000") << tiffDeclaring(dir_.path(), 100000, 100000) << "huge.tif" << "x.ppm" << "ppm binary" << -2;
        // Declares nine rows over the data of eight, a small size that passes any limit and fails
        // only when the pixels are read.
        QTest::newRow("tiff with too few pixels") << tiffDeclaring(dir_.path(), 8, 9) << "cut.tif" << "x.ppm" << "ppm binary" << -3;
        QTest::newRow("tiff cut short") << tiff.left(tiff.size() / 2) << "half.tif" << "x.ppm" << "ppm binary" << -3;
        QTest::newRow("destination folder missing") << png << "ok.png" << "no/such/dir/x.ppm" << "ppm binary" << 0;
        QTest::newRow("destination is a folder") << png << "ok.png" << "." << "ppm binary" << 0;
        QTest::newRow("empty destination") << png << "ok.png" << "" << "ppm binary" << 0;
    }

    void resultCodes()
    {
        QFETCH(QByteArray, sourceBytes);
        QFETCH(QString, sourceName);
        QFETCH(QString, destination);
        QFETCH(QString, call);
        QFETCH(int, expected);
        // The name behind "-" is never created by any test; "." resolves to the temporary folder
        // itself, which exists and must not be written to as a file.
        const QString src = sourceName == "-" ? path("does-not-exist.png") : path(sourceName);
        if (sourceName != "-" && sourceName != ".")
            writeBytes(src, sourceBytes);
        // path() would turn an empty name into the folder, which is the case of another row, so
        // the empty destination is passed on as an empty string.
        const QString dst = destination.isEmpty() ? QString() : path(destination);
        ImageConversionService service;
        QCOMPARE(callNamed(call)(service, src, dst), expected);
    }

    void sourceFormat_data()
    {
        QTest::addColumn<QByteArray>("sourceBytes");
        QTest::addColumn<QString>("sourceName");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QImage>("picture"); // what the source shows, when it converts

        const QImage picture = sample(9, 5, false);
        const QByteArray tga = tgaOf(picture);
        QByteArray png, jpg;
        QBuffer pngBuffer(&png), jpgBuffer(&jpg);
        pngBuffer.open(QIODevice::WriteOnly);
        jpgBuffer.open(QIODevice::WriteOnly);
        picture.save(&pngBuffer, "png");
        // A flat grey survives JPEG compression almost unchanged, which allows a strict limit in
        // the comparison.
        QImage grey(9, 5, QImage::Format_RGB32);
        grey.fill(qRgb(128, 128, 128));
        grey.save(&jpgBuffer, "jpg", 100);
        QImage hugeTga = QImage(); // none: refused before the pixels
        QByteArray hugeHeader = tga.left(18);
        // Bytes 12 to 15 are width and height, so both become 0xffff, which is 65535. Only the 18
        // header bytes are kept.
        hugeHeader[12] = hugeHeader[13] = hugeHeader[14] = hugeHeader[15] = char(0xff);

        QTest::newRow("tga named .tga") << tga << "a.tga" << 1 << picture;
        QTest::newRow("tga named .TGA") << tga << "b.TGA" << 1 << picture;
        QTest::newRow("tga named .vda") << tga << "c.vda" << 1 << picture;
        QTest::newRow("tga without a suffix") << tga << "d" << 1 << picture;
        QTest::newRow("tga named .png") << tga << "e.png" << 1 << picture;
        QTest::newRow("tga named .cur") << tga << "f.cur" << 1 << picture;
        QTest::newRow("png named .tga") << png << "g.tga" << 1 << picture;
        QTest::newRow("jpeg named .png") << jpg << "h.png" << 1 << grey;
        QTest::newRow("tga cut short") << tga.left(tga.size() - 1) << "i.tga" << -3 << QImage();
        QTest::newRow("tga declaring 65535x65535") << hugeHeader << "j.tga" << -2 << hugeTga;
        QTest::newRow("words named .tga") << QByteArray("just some words\n") << "k.tga" << -3 << QImage();

        // Each entry of an icon gets its own colour, so the colour of the output tells which entry
        // was chosen.
        const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255);
        auto flat = [](int size, QRgb colour) {
            QImage image(size, size, QImage::Format_ARGB32);
            image.fill(colour);
            return image;
        };
        // Size goes before depth: the 32-pixel entry wins although it has only 24 bits and the
        // smaller ones have 32.
        QTest::newRow("icon: the largest")
            << iconOf({{16, 32, red}, {32, 24, green}, {24, 32, blue}}) << "l.ico" << 1 << flat(32, green);
        QTest::newRow("icon: the deepest of the largest")
            << iconOf({{16, 24, red}, {16, 32, green}, {8, 32, blue}}) << "m.ico" << 1 << flat(16, green);
        QTest::newRow("icon: the first of equals")
            << iconOf({{16, 32, red}, {16, 32, green}}) << "n.ico" << 1 << flat(16, red);
        // Alpha 3 exposes any premultiplied step: 200 * 3 / 255 rounds to 2, and going back gives
        // 170 instead of 200.
        QTest::newRow("icon: alpha kept straight")
            << iconOf({{8, 32, qRgba(200, 100, 50, 3)}}) << "o.ico" << 1 << flat(8, qRgba(200, 100, 50, 3));
        // The colour under the mask has to survive as well, since the comparison includes the red,
        // green and blue of transparent pixels.
        QTest::newRow("icon: transparent by its mask")
            << iconOf({{8, 24, qRgba(10, 20, 30, 0)}}) << "p.ico" << 1 << flat(8, qRgba(10, 20, 30, 0));
        QByteArray cut = iconOf({{16, 32, red}});
        QTest::newRow("icon cut short") << cut.left(cut.size() - 1) << "q.ico" << -3 << QImage();
    }

    // Signatures first, then the name, then whatever else reads the file:
    // a file is never taken for another format, and a wrong suffix costs
    // nothing.
    void sourceFormat()
    {
        QFETCH(QByteArray, sourceBytes);
        QFETCH(QString, sourceName);
        QFETCH(int, expected);
        QFETCH(QImage, picture);
        // The prefix goes in front, so the suffix under test stays as the row gives it.
        const QString src = path("format-" + sourceName);
        writeBytes(src, sourceBytes);
        const QString dst = path("format-out.png");
        ImageConversionService service;
        QCOMPARE(service.toPng(src, dst, 32), expected);
        if (expected != result::written)
            return;
        const QImage out = QImage(dst).convertToFormat(QImage::Format_ARGB32);
        // Holds for the JPEG named .png, whose picture is only approximately preserved. The other
        // rows must match exactly, alpha included.
        if (sourceName.endsWith(".png") && sourceBytes.startsWith("\xff\xd8")) {
            QVERIFY(psnr(out, picture) > 45);
            return;
        }
        QCOMPARE(out, picture.convertToFormat(QImage::Format_ARGB32));
    }

    void argumentsOutOfRange_data()
    {
        // Also selects the call: 24 sends the row to toJpg(), any other value to toPng(), which
        // then ignores quality and smoothing.
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("smoothing");
        QTest::newRow("png 0 bits") << 0 << 50 << 0;
        QTest::newRow("png 16 bits") << 16 << 50 << 0;
        QTest::newRow("jpg quality -1") << 24 << -1 << 0;
        QTest::newRow("jpg quality 101") << 24 << 101 << 0;
        QTest::newRow("jpg smoothing -1") << 24 << 100 << -1;
        QTest::newRow("jpg smoothing 101") << 24 << 100 << 101;
    }

    // Refused before the source is even looked at: a missing source still
    // answers -7, and nothing is written.
    void argumentsOutOfRange()
    {
        QFETCH(int, bits);
        QFETCH(int, quality);
        QFETCH(int, smoothing);
        ImageConversionService service;
        const QString dst = path("args.out");
        for (const QString &src : {samplePath_, path("missing.png")}) {
            const bool pngCase = bits != 24;
            const std::int32_t code = pngCase ? service.toPng(src, dst, bits) : service.toJpg(src, dst, false, quality, true, smoothing);
            QCOMPARE(code, result::badArguments);
        }
        // No row creates this file, so its absence after any of them shows that the refused calls
        // wrote nothing.
        QVERIFY(!QFile::exists(dst));
    }

    void widerThanTheFormatHolds_data()
    {
        QTest::addColumn<QString>("call");
        for (const char *c : {"jpg", "pcx", "sgi", "pic"})
            QTest::newRow(c) << QString(c);
    }

    void widerThanTheFormatHolds()
    {
        QFETCH(QString, call);
        ImageConversionService service;
        QCOMPARE(callNamed(call)(service, path("wide.png"), path("wide.out")), result::encoderFailed);
    }

    void memoryLimit()
    {
        const QString mono = path("mono.png");
        ImageConversionService small(qint64(1) << 20);
        // 32 bits a pixel needs 1,024,000 bytes beside the 32,000 of the picture: 1,056,000
        // against a limit of 1,048,576. The source still loads, so the failure is reported for
        // encoding.
        QCOMPARE(small.toPng(mono, path("m1.png"), 32), result::outOfMemoryEncoding);
        // Has to succeed before the next line, which uses m1.png as its source.
        QCOMPARE(small.toPng(mono, path("m1.png"), 1), result::written);
        QCOMPARE(small.toPng(path("m1.png"), path("m2.png"), 24), result::outOfMemoryEncoding);
        // 1000x1000 at four bytes a pixel is 4,000,000 bytes, over the limit before any encoding
        // starts, hence the different code.
        QVERIFY(QImage(1000, 1000, QImage::Format_RGB32).save(path("colour.png")));
        QCOMPARE(small.toPpm(path("colour.png"), path("m3.ppm"), true), result::sourceTooLarge);
    }

    void failureLeavesDestinationAlone_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("expected");
        QTest::newRow("unreadable source") << "words.png" << "png 24" << -3;
        QTest::newRow("encoder fails") << "wide.png" << "jpg" << -4;
        QTest::newRow("out of memory while encoding") << "mono.png" << "png 32" << -6;
    }

    void failureLeavesDestinationAlone()
    {
        QFETCH(QString, source);
        QFETCH(QString, call);
        QFETCH(int, expected);
        QDir folder(path("keep"));
        QVERIFY(folder.mkpath("."));
        const QString dst = folder.filePath("precious.out");
        writeBytes(dst, "the user's own file");
        // Only the mono row gets the 1 MiB limit; under it, wide.png with its 70,000 pixels is not
        // the point of the test and keeps the default.
        ImageConversionService service(source == "mono.png" ? qint64(1) << 20 : ImageConversionService::defaultMemoryLimit);
        QCOMPARE(callNamed(call)(service, path(source), dst), expected);
        QCOMPARE(bytesOf(dst), QByteArray("the user's own file"));
        // Hidden files are listed too, so a temporary file left beside the destination would show
        // up even with a leading dot.
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), QStringList{"precious.out"});
    }

    void cutShortJpeg_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<double>("keptFraction");
        for (const auto &c : calls())
            for (double kept : {0.3, 0.8})
                QTest::newRow(qPrintable(c.first + " " + QString::number(kept))) << c.first << kept;
    }

    // A JPEG whose data ends several bands into the picture: found only
    // while the lines are encoded, still refused as unreadable, before any
    // complaint about the destination, and nothing is left behind.
    void cutShortJpeg()
    {
        QFETCH(QString, call);
        QFETCH(double, keptFraction);
        const QString src = path("cut-tall.jpg");
        writeBytes(src, tallJpeg_.left(qsizetype(tallJpeg_.size() * keptFraction)));
        QDir folder(path("cut"));
        QVERIFY(folder.mkpath("."));
        const QString dst = folder.filePath("kept.out");
        writeBytes(dst, "the user's own file");
        ImageConversionService service;
        QCOMPARE(callNamed(call)(service, src, dst), result::unreadableSource);
        QCOMPARE(bytesOf(dst), QByteArray("the user's own file"));
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), QStringList{"kept.out"});
        // Source and destination are both unusable here, and the code has to name the source.
        QCOMPARE(callNamed(call)(service, src, folder.filePath("missing/x.out")), result::unreadableSource);
    }

    void sourceIsDestination()
    {
        const QString same = path("same.img");
        // A copy, because the conversion replaces its own source and later comparisons still need
        // the sample.
        QVERIFY(QFile::copy(samplePath_, same));
        ImageConversionService service;
        QCOMPARE(service.toPcx(same, same), result::written);
        // The suffix names no picture format, so the answer comes from the content and shows that
        // the file really was replaced.
        QCOMPARE(QImageReader(same).format(), QByteArray("pcx"));
        QCOMPARE(QImage(same).convertToFormat(QImage::Format_ARGB32), expectedReduction(QImage(samplePath_), "pcx"));
    }

    // Locks are advisory here; the service never writes into the existing
    // file but puts a new one in its place, so whoever holds the old file
    // open keeps its content intact.
    void heldDestinationKeepsItsOldContent()
    {
        const QString dst = path("held.bmp");
        writeBytes(dst, "old content");
        // Opened before the conversion, so the handle stays tied to the old file even once the
        // name leads to a new one.
        QFile holder(dst);
        QVERIFY(holder.open(QIODevice::ReadOnly));
        QCOMPARE(::flock(holder.handle(), LOCK_EX | LOCK_NB), 0);
        ImageConversionService service;
        QCOMPARE(service.toBmp(samplePath_, dst), result::written);
        // First read through the old handle, after the conversion: had the service written into
        // the file in place, the new bytes would appear here.
        QCOMPARE(holder.readAll(), QByteArray("old content"));
        QCOMPARE(QImage(dst).size(), QSize(67, 41));
    }

    void fullDisk_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("ppm plain") << "ppm plain";
        QTest::newRow("bmp, rows placed by seeking") << "bmp";
    }

    void fullDisk()
    {
        QFETCH(QString, call);
        if (::geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        const QString mount = path("small-disk");
        QVERIFY(QDir().mkpath(mount));
        // Any result but 0 skips the test, including the negative values that QProcess gives when
        // the program cannot be started.
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", mount}) != 0)
            QSKIP("cannot mount a tmpfs here");
        // Runs on every way out, also when a comparison below fails and returns early. Without it
        // the next row would mount over this one and the temporary folder could not be removed.
        const auto unmount = qScopeGuard([&] { QProcess::execute("umount", {mount}); });
        const QString dst = mount + "/photo.ppm";
        writeBytes(dst, "kept");
        // As a 24-bit BMP this takes 54 + 1200 * 300 = 360,054 bytes, and plain PPM needs more, so
        // neither fits into 64 KiB.
        QVERIFY(sample(400, 300, false).save(path("big.png")));
        ImageConversionService service;
        QCOMPARE(callNamed(call)(service, path("big.png"), dst), result::cannotWriteDestination);
        QCOMPARE(bytesOf(dst), QByteArray("kept"));
        // A partly written temporary file must be gone too, or it would keep the small disk full.
        QCOMPARE(QDir(mount).entryList(QDir::Files | QDir::Hidden), QStringList{"photo.ppm"});
    }
};

// A core application is enough, since QImage works without a window system; the tests run without
// a display.
QTEST_GUILESS_MAIN(TestConvertService)
#include "tst_convert_service.moc"
