#include "convert/source_image.h"

#include "convert/conversion_service.h"
#include "convert/jpeg_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <new>

namespace qorv::convert {

namespace {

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
    if (!file.seek(0))
        return {result::cannotOpenSource, {}, {}};
    const QByteArray data = file.readAll();
    JpegDecode outcome;
    // Turning a picture needs all of it.
    if (takesLines && orientation == QImageIOHandler::TransformationNone) {
        std::unique_ptr<PictureLines> lines = streamJpeg(data, memoryLimit, outcome);
        return {codeOf(outcome), {}, std::move(lines)};
    }
    QImage image;
    outcome = decodeJpeg(data, memoryLimit, image);
    return {codeOf(outcome), outcome == JpegDecode::Ok ? oriented(image, orientation) : QImage(), {}};
}

} // namespace

SourceImage readSource(const QString &path, qint64 memoryLimit, bool takesLines)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir())
        return {result::cannotOpenSource, {}, {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {result::cannotOpenSource, {}, {}};

    // Qt's decoders (and ours) refuse to allocate beyond this, whatever
    // their headers claim; the limit is process-wide and in whole MiB.
    const qint64 limitMiB = (memoryLimit + (1 << 20) - 1) >> 20;
    QImageReader::setAllocationLimit(int(std::clamp<qint64>(limitMiB, 1, INT_MAX)));

    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return {result::unreadableSource, {}, {}};
    const QSize size = reader.size();
    if (size.isValid() && declaredBytes(size, reader.imageFormat()) > memoryLimit)
        return {result::sourceTooLarge, {}, {}};

    if (reader.format() == "jpeg")
        return readJpeg(file, reader.transformation(), memoryLimit, takesLines);
    QImage image;
    try {
        image = reader.read();
    } catch (const std::bad_alloc &) {
        return {result::sourceTooLarge, {}, {}};
    }
    if (image.isNull())
        return {reader.error() == QImageReader::DeviceError ? result::cannotOpenSource : result::unreadableSource, {}, {}};
    if (image.sizeInBytes() > memoryLimit)
        return {result::sourceTooLarge, {}, {}};
    return {result::written, image, {}};
}

} // namespace qorv::convert
