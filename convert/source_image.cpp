#include "convert/source_image.h"

#include "convert/conversion_service.h"
#include "convert/icon_reader.h"
#include "convert/image_formats.h"
#include "convert/jpeg_reader.h"
#include "convert/netpbm_reader.h"
#include "convert/source_formats.h"
#include "convert/tiff_reader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <new>

namespace qorv::convert {

namespace {

// Estimates the decoded size before anything is allocated. An unknown format counts as 32 bits,
// and less than 8 bits counts as 8: a 1000 x 1000 picture of 1 bit is taken as 1,000,000 bytes.
// The multiplication starts in 64 bits so that large sides do not overflow. Row padding is left
// out.
qint64 declaredBytes(QSize size, QImage::Format format)
{
    const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    return qint64(size.width()) * size.height() * std::max(bits, 8) / 8;
}

// The orientation a camera recorded: mirror or flip first, then a quarter
// turn clockwise.
QImage oriented(const QImage &image, QImageIOHandler::Transformations t)
{
    if (t == QImageIOHandler::TransformationNone)
        return image;
    // Testing the three bits covers all orientations, since Qt builds the others from them: a half
    // turn is mirror and flip, and 270 degrees is both plus the quarter turn.
    QImage result = image.mirrored(t & QImageIOHandler::TransformationMirror, t & QImageIOHandler::TransformationFlip);
    return (t & QImageIOHandler::TransformationRotate90) ? result.transformed(QTransform().rotate(90)) : result;
}

std::int32_t codeOf(JpegDecode outcome)
{
    switch (outcome) {
    case JpegDecode::Ok: return result::written;
    case JpegDecode::TooLarge: return result::sourceTooLarge;
    case JpegDecode::Unreadable: break;
    }
    return result::unreadableSource;
}

SourceImage readJpeg(QFile &file, QImageIOHandler::Transformations orientation, qint64 memoryLimit, bool takesLines)
{
    // The QImageReader that looked at the header has moved the file, and the decoders want it from
    // the first byte.
    if (!file.seek(0))
        return {result::cannotOpenSource, {}, {}};
    const QByteArray data = file.readAll();
    JpegDecode outcome;
    // Turning a picture needs all of it.
    if (takesLines && orientation == QImageIOHandler::TransformationNone) {
        // A statement of its own, because codeOf below needs the outcome this call fills in.
        std::unique_ptr<PictureLines> lines = streamJpeg(data, memoryLimit, outcome);
        return {codeOf(outcome), {}, std::move(lines)};
    }
    QImage image;
    outcome = decodeJpeg(data, memoryLimit, image);
    return {codeOf(outcome), outcome == JpegDecode::Ok ? oriented(image, orientation) : QImage(), {}};
}

// Reading through a handler of ours that QImageReader would not choose
// (TGA has no signature, and another plugin may claim the name).
SourceImage readWithHandler(QImageIOHandler &handler, qint64 memoryLimit)
{
    if (!handler.canRead())
        return {result::unreadableSource, {}, {}};
    const QSize size = handler.option(QImageIOHandler::Size).toSize();
    // A handler that does not tell its format gives 0 here, which is Format_Invalid and counts as
    // 32 bits per pixel.
    const auto format = QImage::Format(handler.option(QImageIOHandler::ImageFormat).toInt());
    // Without a valid size the test is skipped, and the size of the finished image decides in
    // readSource.
    if (size.isValid() && declaredBytes(size, format) > memoryLimit)
        return {result::sourceTooLarge, {}, {}};
    QImage image;
    try {
        if (!handler.read(&image))
            return {result::unreadableSource, {}, {}};
    } catch (const std::bad_alloc &) {
        return {result::sourceTooLarge, {}, {}};
    }
    return {result::written, image, {}};
}

// Formats this file chooses itself; Qt's guess of them from the content is
// not taken.
bool chosenHere(const QByteArray &format)
{
    // The netpbm names are listed singly because Qt reports pbm, pgm or ppm, while the list of
    // tried formats holds pnm, which would not match them.
    return format == "tga" || format == "ico" || format == "cur" || format == "pbm" || format == "pgm"
           || format == "ppm" || format == "tiff";
}

// An empty format lets Qt choose by content and ignore the file name; with a name given, detection
// is off, so Qt cannot slip to another format and the candidates keep their order.
SourceImage readWithQt(QFile &file, const QByteArray &format, qint64 memoryLimit, bool takesLines,
                       const QList<QByteArray> &tried)
{
    QImageReader reader(&file, format);
    if (format.isEmpty())
        reader.setDecideFormatFromContent(true);
    else
        reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return {result::unreadableSource, {}, {}};
    // Keeps Qt's guess from repeating a failure: once png has been tried, a guess of png is turned
    // down.
    if (format.isEmpty() && (chosenHere(reader.format()) || tried.contains(reader.format())))
        return {result::unreadableSource, {}, {}};
    const QSize size = reader.size();
    if (size.isValid() && declaredBytes(size, reader.imageFormat()) > memoryLimit)
        return {result::sourceTooLarge, {}, {}};

    // For JPEG the reader serves only to check the header and fetch the orientation. Its automatic
    // transform does not apply to our own decoder, so the orientation is passed on.
    if (reader.format() == "jpeg")
        return readJpeg(file, reader.transformation(), memoryLimit, takesLines);
    QImage image;
    try {
        image = reader.read();
    } catch (const std::bad_alloc &) {
        return {result::sourceTooLarge, {}, {}};
    }
    // A device error is told apart because it ends the search in readSource, while an unreadable
    // file goes on to the next candidate.
    if (image.isNull())
        return {reader.error() == QImageReader::DeviceError ? result::cannotOpenSource : result::unreadableSource, {}, {}};
    return {result::written, image, {}};
}

// Only the last branch uses takesLines and tried; the other readers answer with a whole image and
// no lines.
SourceImage readAs(QFile &file, const QByteArray &format, qint64 memoryLimit, bool takesLines,
                   const QList<QByteArray> &tried)
{
    if (format == "tga") {
        TgaHandler handler;
        handler.setDevice(&file);
        return readWithHandler(handler, memoryLimit);
    }
    if (format == "tiff") {
        const TiffPicture tiff = readTiff(&file, memoryLimit);
        // The orientation comes beside the picture and is applied here, only when reading
        // succeeded.
        return {tiff.code, tiff.code == result::written ? oriented(tiff.image, tiff.orientation) : QImage(), {}};
    }
    if (format == "ico" || format == "cur") {
        QImage image;
        const std::int32_t code = readIcon(&file, memoryLimit, image);
        return {code, image, {}};
    }
    if (format == "pnm") {
        QImage image;
        const std::int32_t code = readNetpbm(&file, memoryLimit, image);
        return {code, image, {}};
    }
    return readWithQt(file, format, memoryLimit, takesLines, tried);
}

} // namespace

void useAllocationLimit(qint64 memoryLimit)
{
    const int limitMiB = int(std::clamp<qint64>((memoryLimit + (1 << 20) - 1) >> 20, 1, INT_MAX));
    // Qt's readers read the limit without a lock, from whichever thread
    // decodes: it is written only when it changes, which a run of the
    // command, with one service and one limit, does once before its
    // threads start.
    if (QImageReader::allocationLimit() != limitMiB)
        QImageReader::setAllocationLimit(limitMiB);
}

void loadImageFormatPlugins()
{
    // Under Wine, plugins first loaded by two threads at once were seen to
    // leave the process hanging at its exit, after every file was written.
    QBuffer nothing;
    nothing.open(QIODevice::ReadOnly);
    for (const QByteArray &format : QImageReader::supportedImageFormats()) {
        QImageReader reader(&nothing, format);
        reader.canRead();
    }
}

SourceImage readSource(const QString &path, qint64 memoryLimit, bool takesLines)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir())
        return {result::cannotOpenSource, {}, {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {result::cannotOpenSource, {}, {}};

    useAllocationLimit(memoryLimit);

    // Candidates in order of trust; one that cannot read the file gives
    // way to the next, and the most trusted one's answer stands when none
    // can.
    const QByteArray head = file.peek(formatHeadSize);
    std::int32_t firstAnswer = result::unreadableSource;
    QList<QByteArray> tried;
    for (const QByteArray &format : candidateFormats(head, file.size(), info.suffix())) {
        if (!file.seek(0))
            return {result::cannotOpenSource, {}, {}};
        SourceImage source = readAs(file, format, memoryLimit, takesLines, tried);
        if (source.code == result::written && !source.lines && source.image.sizeInBytes() > memoryLimit)
            source = {result::sourceTooLarge, {}, {}};
        if (source.code == result::written || source.code == result::cannotOpenSource)
            return source;
        if (tried.isEmpty())
            firstAnswer = source.code;
        tried.append(format);
    }
    return {firstAnswer, {}, {}};
}

} // namespace qorv::convert
