// Qt image format handlers for the formats that no packaged library offers
// to Qt 6 here, or not completely. Each reads what the format's published
// description allows (within reason); PCX, SGI and PIC also write one
// well-supported variant. Decoders
// check every length and offset against the data they were given and refuse
// a declared size beyond QImageReader's allocation limit before allocating.
#pragma once

#include "convert/picture_lines.h"

#include <QImageIOHandler>
#include <QVariant>

namespace qorv::convert {

// A format's coder: header peek (without consuming) and read.
// CodecReader turns one into a QImageIOHandler that reads.
template<typename Codec>
class CodecReader : public QImageIOHandler {
public:
    static bool canRead(QIODevice *device)
    {
        QSize size;
        QImage::Format format;
        return device && Codec::peek(device, size, format);
    }

    bool canRead() const override
    {
        if (!canRead(device()))
            return false;
        setFormat(Codec::name);
        return true;
    }

    bool read(QImage *image) override { return Codec::read(device(), image); }
    bool supportsOption(ImageOption option) const override { return option == Size || option == ImageFormat; }

    // Answered from the header alone.
    QVariant option(ImageOption option) const override
    {
        QSize size;
        QImage::Format format;
        if (!device() || !Codec::peek(device(), size, format))
            return {};
        if (option == Size)
            return size;
        if (option == ImageFormat)
            return format;
        return {};
    }
};

// A coder that also writes: write() hands it the picture line by line in
// the form it asks for.
template<typename Codec>
class CodecHandler final : public CodecReader<Codec> {
public:
    bool write(const QImage &image) override
    {
        const QImage inForm = toForm(image, Codec::formFor(formOf(image)));
        if (inForm.isNull())
            return false;
        ImageLines lines(inForm);
        return Codec::write(this->device(), lines);
    }
};

// PCX (version 5): reads 1-, 2-, 4- and 8-bit palette pictures, 1-bit
// multi-plane (16 colour) pictures and 24/32-bit pictures in three or four
// planes, run-length encoded or not. Writes grey pictures as 8-bit with a
// grey palette and everything else as 24-bit in three planes, run-length
// encoded; alpha is dropped.
struct PcxCodec {
    static constexpr const char *name = "pcx";
    static bool peek(QIODevice *device, QSize &size, QImage::Format &format);
    static bool read(QIODevice *device, QImage *image);
    // The form the lines written should be in, given the picture's.
    // Grey stays grey; colour loses its alpha.
    static PixelForm formFor(PixelForm form) { return form == PixelForm::Rgba ? PixelForm::Rgb : form; }
    // False when the picture does not fit the format, the device failed or
    // the lines ended early.
    static bool write(QIODevice *device, PictureLines &lines);
};

// SGI image file (magic 474): reads one to four channels of 8 or 16 bits,
// verbatim or run-length encoded. Writes 8-bit run-length encoded grey
// (1 channel), RGB (3) or RGBA (4).
struct SgiCodec {
    static constexpr const char *name = "sgi";
    static bool peek(QIODevice *device, QSize &size, QImage::Format &format);
    static bool read(QIODevice *device, QImage *image);
    // The form the lines written should be in, given the picture's.
    static PixelForm formFor(PixelForm form) { return form; }
    // False when the picture does not fit the format, the device failed or
    // the lines ended early.
    static bool write(QIODevice *device, PictureLines &lines);
};

// Softimage PIC (magic 0x5380F634, id "PICT"): reads 8-bit channel packets,
// uncompressed, pure run-length or mixed run-length encoded, with red,
// green, blue and alpha split over the packets in any way. Writes a mixed
// run-length RGB packet, chained to a mixed run-length alpha packet when the
// picture has alpha.
struct PicCodec {
    static constexpr const char *name = "pic";
    static bool peek(QIODevice *device, QSize &size, QImage::Format &format);
    static bool read(QIODevice *device, QImage *image);
    // The form the lines written should be in, given the picture's.
    static PixelForm formFor(PixelForm form) { return form; }
    // False when the picture does not fit the format, the device failed or
    // the lines ended early.
    static bool write(QIODevice *device, PictureLines &lines);
};

// Truevision TGA (reader only): colour-mapped, true-colour and grey
// pictures, raw or run-length encoded (types 1, 2, 3, 9, 10, 11); 8- or
// 16-bit map indices into maps of 15-, 16-, 24- or 32-bit entries; 15-, 16-,
// 24- and 32-bit colour; 1- and 8-bit grey, 16-bit grey with alpha; any of
// the four origins. Alpha counts when the header's attribute bits say there
// is some, and in 32-bit values without them unless it is zero in every
// pixel; a version-2 extension area says otherwise where it says that alpha
// holds nothing useful, or that colours are premultiplied. Files have no signature: the
// header is only checked for plausibility, so callers choose TGA by the
// file's name, not by content.
struct TgaCodec {
    static constexpr const char *name = "tga";
    static bool peek(QIODevice *device, QSize &size, QImage::Format &format);
    static bool read(QIODevice *device, QImage *image);
};

using PcxHandler = CodecHandler<PcxCodec>;
using SgiHandler = CodecHandler<SgiCodec>;
using PicHandler = CodecHandler<PicCodec>;
using TgaHandler = CodecReader<TgaCodec>;

} // namespace qorv::convert
