// Makes our PCX, SGI, PIC and TGA handlers visible to QImageReader and
// QImageWriter. Built into the program as a static plugin; linking the
// conversion service imports it (Q_IMPORT_PLUGIN in conversion_service.cpp).
#pragma once

#include <QImageIOPlugin>

namespace qorv::convert {

class ImageFormatsPlugin final : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "image_formats_plugin.json")
public:
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override;
    QImageIOHandler *create(QIODevice *device, const QByteArray &format = QByteArray()) const override;
};

} // namespace qorv::convert
