// Qt image format handlers for the three formats that no packaged library
// offers to Qt 6 here. Each reads what the format's published description
// allows (within reason) and writes one well-supported variant. Decoders
// check every length and offset against the data they were given and refuse
// a declared size beyond QImageReader's allocation limit before allocating.
#pragma once

#include <QImageIOHandler>

namespace qorv::convert {

// Shared shape of the three handlers: options answered from the header only.
class OwnFormatHandler : public QImageIOHandler {
public:
    bool supportsOption(ImageOption option) const override { return option == Size || option == ImageFormat; }
};

// PCX (version 5): reads 1-, 2-, 4- and 8-bit palette pictures, 1-bit
// multi-plane (16 colour) pictures and 24/32-bit pictures in three or four
// planes, run-length encoded or not. Writes grey pictures as 8-bit with a
// grey palette and everything else as 24-bit in three planes, run-length
// encoded; alpha is dropped.
class PcxHandler final : public OwnFormatHandler {
public:
    bool canRead() const override;
    bool read(QImage *image) override;
    bool write(const QImage &image) override;
    QVariant option(ImageOption option) const override;
    static bool canRead(QIODevice *device);
};

// SGI image file (magic 474): reads one to four channels of 8 or 16 bits,
// verbatim or run-length encoded. Writes 8-bit run-length encoded grey
// (1 channel), RGB (3) or RGBA (4).
class SgiHandler final : public OwnFormatHandler {
public:
    bool canRead() const override;
    bool read(QImage *image) override;
    bool write(const QImage &image) override;
    QVariant option(ImageOption option) const override;
    static bool canRead(QIODevice *device);
};

// Softimage PIC (magic 0x5380F634, id "PICT"): reads 8-bit channel packets,
// uncompressed, pure run-length or mixed run-length encoded, with red,
// green, blue and alpha split over the packets in any way. Writes a mixed
// run-length RGB packet, chained to a mixed run-length alpha packet when the
// picture has alpha.
class PicHandler final : public OwnFormatHandler {
public:
    bool canRead() const override;
    bool read(QImage *image) override;
    bool write(const QImage &image) override;
    QVariant option(ImageOption option) const override;
    static bool canRead(QIODevice *device);
};

} // namespace qorv::convert
