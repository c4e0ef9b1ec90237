// PCX (version 5 as published with the format): reads 1-, 2-, 4- and 8-bit
// palette pictures, 1-bit multi-plane (16 colour) pictures and 24/32-bit
// three/four plane pictures, run-length encoded or not; writes grey pictures
// as 8-bit with a grey palette and everything else as 24-bit in three planes,
// always run-length encoded.
#pragma once

#include <QImageIOHandler>

namespace qorv::convert {

class PcxHandler final : public QImageIOHandler {
public:
    bool canRead() const override;
    bool read(QImage *image) override;
    bool write(const QImage &image) override;
    bool supportsOption(ImageOption option) const override;
    QVariant option(ImageOption option) const override;

    static bool canRead(QIODevice *device);
};

} // namespace qorv::convert
