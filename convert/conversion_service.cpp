#include "convert/conversion_service.h"

#include "convert/bmp_writer.h"
#include "convert/image_formats.h"
#include "convert/jpeg_writer.h"
#include "convert/netpbm_writer.h"
#include "convert/pixel_forms.h"
#include "convert/png_reduction.h"
#include "convert/png_writer.h"
#include "convert/source_image.h"
#include "convert/tiff_writer.h"

#include <QImageWriter>
#include <QSaveFile>
#include <QtPlugin>

#include <functional>
#include <new>

Q_IMPORT_PLUGIN(ImageFormatsPlugin)

namespace qorv::convert {

namespace {

enum class Encoded { Ok, DeviceFailed, EncoderFailed, OutOfMemory };

// What is left of the memory limit once the source is decoded; working
// copies made for an encoder are charged against it.
class MemoryBudget {
public:
    explicit MemoryBudget(qint64 bytes) : left_(bytes) {}
    bool take(qint64 bytes)
    {
        if (bytes > left_)
            return false;
        left_ -= bytes;
        return true;
    }

private:
    qint64 left_;
};

// Encoders take the picture line by line where they can: a JPEG source is
// then decoded while it is encoded and never held whole. Those that need
// the whole picture (Qt's writers, reductions that look at every pixel
// first) get it decoded.
struct Target {
    // The form the lines should come in, given the picture's; a decoded
    // picture is brought into it first (a streamed JPEG is grey or RGB,
    // which every line encoder takes as it is).
    std::function<PixelForm(PixelForm)> formFor;
    std::function<Encoded(PictureLines &lines, QIODevice &out)> lines;
    std::function<Encoded(const QImage &source, QIODevice &out, MemoryBudget &budget)> whole;
};

PixelForm sameForm(PixelForm form) { return form; }

// The source in the given form, or a null picture when the copy would not
// fit the budget or its allocation failed.
QImage inForm(const QImage &source, PixelForm form, MemoryBudget &budget)
{
    return budget.take(toFormCost(source, form)) ? toForm(source, form) : QImage();
}

Encoded viaQt(const QImage &image, QIODevice &out, const char *format, int compression = -1)
{
    if (image.isNull())
        return Encoded::OutOfMemory;
    QImageWriter writer(&out, format);
    if (compression >= 0)
        writer.setCompression(compression);
    if (writer.write(image))
        return Encoded::Ok;
    return writer.error() == QImageWriter::DeviceError ? Encoded::DeviceFailed : Encoded::EncoderFailed;
}

// Our writers that tell a failing device (a short write on a full disk is
// no device error to Qt) from a picture they cannot hold.
template<typename Outcome>
Encoded encodedOf(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Written: return Encoded::Ok;
    case Outcome::DeviceFailed: return Encoded::DeviceFailed;
    case Outcome::EncoderFailed: break;
    }
    return Encoded::EncoderFailed;
}

template<typename Codec>
Target ownFormat()
{
    return {Codec::formFor, [](PictureLines &lines, QIODevice &out) {
                return Codec::write(&out, lines) ? Encoded::Ok : Encoded::EncoderFailed;
            }, {}};
}

Target netpbm(NetpbmKind kind, bool binary)
{
    return {sameForm, [=](PictureLines &lines, QIODevice &out) {
                return writeNetpbm(out, lines, kind, binary) ? Encoded::Ok : Encoded::DeviceFailed;
            }, {}};
}

Target wholePicture(std::function<Encoded(const QImage &, QIODevice &, MemoryBudget &)> encode)
{
    return {{}, {}, std::move(encode)};
}

Encoded encode(const Target &target, SourceImage &source, QIODevice &out, MemoryBudget &budget)
{
    if (target.whole)
        return target.whole(source.image, out, budget);
    if (source.lines)
        return target.lines(*source.lines, out);
    const QImage image = inForm(source.image, target.formFor(formOf(source.image)), budget);
    if (image.isNull())
        return Encoded::OutOfMemory;
    source.image = QImage();
    ImageLines lines(image);
    return target.lines(lines, out);
}

// The picture moves into place only when it is complete; until then it is
// a temporary file beside the destination, removed on every failure.
std::int32_t convertFile(const QString &sourcePath, const QString &destinationPath, qint64 memoryLimit,
                         const Target &target)
{
    SourceImage source = readSource(sourcePath, memoryLimit, !target.whole);
    if (source.code != result::written)
        return source.code;
    MemoryBudget budget(memoryLimit - source.image.sizeInBytes());
    // A streamed source shows whether it is whole only once read to the
    // end; a broken source is still reported before anything about the
    // destination or the encoder, as when it is read whole first.
    const auto sourceIsWhole = [&source] { return !source.lines || source.lines->drain(); };

    QSaveFile file(destinationPath);
    if (destinationPath.isEmpty() || !file.open(QIODevice::WriteOnly))
        return sourceIsWhole() ? result::cannotWriteDestination : result::unreadableSource;
    Encoded outcome;
    try {
        outcome = encode(target, source, file, budget);
    } catch (const std::bad_alloc &) {
        outcome = Encoded::OutOfMemory;
    }
    source.image = QImage();
    if (!sourceIsWhole()) {
        file.cancelWriting();
        return result::unreadableSource;
    }
    source.lines.reset();
    const bool deviceFailed = outcome == Encoded::DeviceFailed || file.error() != QFileDevice::NoError;
    if (outcome == Encoded::Ok && !deviceFailed)
        return file.commit() ? result::written : result::cannotWriteDestination;
    file.cancelWriting();
    if (deviceFailed)
        return result::cannotWriteDestination;
    return outcome == Encoded::OutOfMemory ? result::outOfMemoryEncoding : result::encoderFailed;
}

} // namespace

ImageConversionService::ImageConversionService(qint64 memoryLimit) : memoryLimit_(memoryLimit)
{
    useAllocationLimit(memoryLimit_);
}

std::int32_t ImageConversionService::toSgi(const QString &source, const QString &destination)
{
    return convertFile(source, destination, memoryLimit_, ownFormat<SgiCodec>());
}

std::int32_t ImageConversionService::toPic(const QString &source, const QString &destination)
{
    return convertFile(source, destination, memoryLimit_, ownFormat<PicCodec>());
}

std::int32_t ImageConversionService::toPcx(const QString &source, const QString &destination)
{
    return convertFile(source, destination, memoryLimit_, ownFormat<PcxCodec>());
}

std::int32_t ImageConversionService::toPbm(const QString &source, const QString &destination)
{
    return convertFile(source, destination, memoryLimit_, netpbm(NetpbmKind::Bitmap, true));
}

std::int32_t ImageConversionService::toPgm(const QString &source, const QString &destination, bool binary)
{
    return convertFile(source, destination, memoryLimit_, netpbm(NetpbmKind::Greymap, binary));
}

std::int32_t ImageConversionService::toPpm(const QString &source, const QString &destination, bool binary)
{
    return convertFile(source, destination, memoryLimit_, netpbm(NetpbmKind::Pixmap, binary));
}

std::int32_t ImageConversionService::toBmp(const QString &source, const QString &destination)
{
    // Alpha in BMP is read by few programs; the colours are what people
    // expect to keep.
    const auto form = [](PixelForm f) { return f == PixelForm::Grey ? PixelForm::Grey : PixelForm::Rgb; };
    return convertFile(source, destination, memoryLimit_, {form, [](PictureLines &lines, QIODevice &out) {
        return encodedOf(writeBmp(out, lines));
    }, {}});
}

std::int32_t ImageConversionService::toTif(const QString &source, const QString &destination, bool compress)
{
    if (compress) {
        return convertFile(source, destination, memoryLimit_, wholePicture([](const QImage &src, QIODevice &out, MemoryBudget &budget) {
            return viaQt(inForm(src, formOf(src), budget), out, "tiff", 1); // 1 = LZW
        }));
    }
    return convertFile(source, destination, memoryLimit_, {sameForm, [](PictureLines &lines, QIODevice &out) {
        return writeUncompressedTiff(out, lines) ? Encoded::Ok : Encoded::EncoderFailed;
    }, {}});
}

std::int32_t ImageConversionService::toPng(const QString &source, const QString &destination, int bitsPerPixel)
{
    if (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return result::badArguments;
    if (bitsPerPixel >= 24) {
        const bool alpha = bitsPerPixel == 32;
        const auto form = [alpha](PixelForm) { return alpha ? PixelForm::Rgba : PixelForm::Rgb; };
        return convertFile(source, destination, memoryLimit_, {form, [alpha](PictureLines &lines, QIODevice &out) {
            return writePng(out, lines, alpha) ? Encoded::Ok : Encoded::DeviceFailed;
        }, {}});
    }
    return convertFile(source, destination, memoryLimit_, wholePicture([bitsPerPixel](const QImage &src, QIODevice &out, MemoryBudget &budget) {
        const qint64 pixels = qint64(src.width()) * src.height();
        if (!budget.take(bitsPerPixel == 1 ? pixels / 8 + src.height() : pixels))
            return Encoded::OutOfMemory;
        return viaQt(bitsPerPixel == 1 ? toBlackAndWhite(src) : toEightBits(src), out, "png");
    }));
}

std::int32_t ImageConversionService::toJpg(const QString &source, const QString &destination, bool progressive,
                                           int quality, bool optimiseHuffman, int smoothing)
{
    if (quality < 0 || quality > 100 || smoothing < 0 || smoothing > 100)
        return result::badArguments;
    const JpegSettings settings{progressive, quality, optimiseHuffman, smoothing};
    return convertFile(source, destination, memoryLimit_, {sameForm, [settings](PictureLines &lines, QIODevice &out) {
        return encodedOf(writeJpeg(out, lines, settings));
    }, {}});
}

} // namespace qorv::convert
