// Our PCX, SGI and PIC handlers on their own: run-length coding at the
// edges of its counts, every way a file can be cut short, and headers that
// ask for more memory than allowed.
#include "convert/image_formats.h"

#include <QBuffer>
#include <QImageReader>
#include <QTest>

#include <memory>

using namespace qorv::convert;

namespace {

std::unique_ptr<QImageIOHandler> handlerFor(const QString &format)
{
    if (format == "pcx")
        return std::make_unique<PcxHandler>();
    if (format == "sgi")
        return std::make_unique<SgiHandler>();
    return std::make_unique<PicHandler>();
}

QByteArray encode(const QString &format, const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    auto handler = handlerFor(format);
    handler->setDevice(&buffer);
    return handler->write(image) ? bytes : QByteArray();
}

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
            case Alternating: v = (x & 1) ? 0xC0 : 0x3F; break;
            case Ramp: v = (x + y) & 0xff; break;
            case HighBytes: v = 0xC0 + (x % 64); break;
            case Pairs: v = (x / 2) * 37 & 0xff; break;
            }
            img.setPixel(x, y, qRgba(v, 255 - v, (v + y * 50) & 0xff, alpha ? (x * 3) & 0xff : 255));
        }
    return img;
}

} // namespace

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
                    if (width == 65535 && pattern != Flat && pattern != Ramp)
                        continue;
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
        if (format == "pcx" && width == 65535) {
            QVERIFY(bytes.isEmpty()); // an even byte count per line no longer fits 16 bits
            return;
        }
        QVERIFY(!bytes.isEmpty());
        const QImage back = decode(format, bytes);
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
        if (format == "pcx")
            original = original.convertToFormat(QImage::Format_Grayscale8);
        const QByteArray whole = encode(format, original);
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
        QCOMPARE(decodedPrefixes, format == "pcx" ? 769 : 0); // only the palette may go missing
    }

    void hugeDeclaredSize_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("header");
        // 65535 x 65536 pixels, 24-bit, in lines of 65535 bytes a plane.
        QByteArray pcx(128, '\0');
        pcx[0] = 0x0A; pcx[1] = 5; pcx[2] = 1; pcx[3] = 8; pcx[65] = 3;
        pcx[8] = char(0xfe); pcx[9] = pcx[10] = pcx[11] = char(0xff);
        pcx[66] = pcx[67] = char(0xff);
        // 65535 x 65535, four channels, run-length encoded.
        QByteArray sgi(512, '\0');
        sgi[0] = 0x01; sgi[1] = char(0xDA); sgi[2] = 1; sgi[3] = 1; sgi[5] = 3;
        sgi[6] = sgi[7] = sgi[8] = sgi[9] = char(0xff); sgi[11] = 4;
        // 65535 x 65535, one RGBA packet.
        QByteArray pic(108, '\0');
        pic[0] = 0x53; pic[1] = char(0x80); pic[2] = char(0xF6); pic[3] = 0x34;
        pic.replace(88, 4, "PICT");
        pic[92] = pic[93] = pic[94] = pic[95] = char(0xff);
        pic[105] = 8; pic[106] = 2; pic[107] = char(0xF0);
        QTest::newRow("pcx") << "pcx" << pcx;
        QTest::newRow("sgi") << "sgi" << sgi;
        QTest::newRow("pic") << "pic" << pic;
    }

    // The header alone is there: the size is reported, the read refused by
    // the allocation limit instead of allocating 16 GiB.
    void hugeDeclaredSize()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, header);
        QImageReader::setAllocationLimit(256);
        QBuffer buffer(&header);
        buffer.open(QIODevice::ReadOnly);
        auto handler = handlerFor(format);
        handler->setDevice(&buffer);
        QVERIFY(handler->canRead());
        const QSize size = handler->option(QImageIOHandler::Size).toSize();
        QVERIFY(qint64(size.width()) * size.height() > qint64(65000) * 65000);
        QImage image;
        QVERIFY(!handler->read(&image));
        QVERIFY(image.isNull());
    }
};

QTEST_GUILESS_MAIN(TestConvertFormats)
#include "tst_convert_formats.moc"
