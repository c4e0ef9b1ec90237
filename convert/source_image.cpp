#include "convert/source_image.h"

#include "convert/conversion_service.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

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

} // namespace

SourceImage readSource(const QString &path, qint64 memoryLimit)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir())
        return {result::cannotOpenSource, {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {result::cannotOpenSource, {}};

    // Qt's decoders (and ours) refuse to allocate beyond this, whatever
    // their headers claim; the limit is process-wide and in whole MiB.
    const qint64 limitMiB = (memoryLimit + (1 << 20) - 1) >> 20;
    QImageReader::setAllocationLimit(int(std::clamp<qint64>(limitMiB, 1, INT_MAX)));

    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return {result::unreadableSource, {}};
    const QSize size = reader.size();
    if (size.isValid() && declaredBytes(size, reader.imageFormat()) > memoryLimit)
        return {result::sourceTooLarge, {}};

    QImage image;
    try {
        image = reader.read();
    } catch (const std::bad_alloc &) {
        return {result::sourceTooLarge, {}};
    }
    if (image.isNull())
        return {reader.error() == QImageReader::DeviceError ? result::cannotOpenSource : result::unreadableSource, {}};
    if (image.sizeInBytes() > memoryLimit)
        return {result::sourceTooLarge, {}};
    return {result::written, image};
}

} // namespace qorv::convert
