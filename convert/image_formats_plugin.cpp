#include "convert/image_formats_plugin.h"

#include "convert/image_formats.h"

namespace qorv::convert {

namespace {

enum class Kind { None, Pcx, Sgi, Pic, Tga };

Kind kindByName(const QByteArray &format)
{
    const QByteArray name = format.toLower();
    if (name == "pcx")
        return Kind::Pcx;
    if (name == "sgi" || name == "rgb" || name == "rgba" || name == "bw")
        return Kind::Sgi;
    if (name == "pic")
        return Kind::Pic;
    if (name == "tga")
        return Kind::Tga;
    return Kind::None;
}

// The content decides; the strongest signature is asked first because the
// PCX and SGI signatures are short. TGA has none: only its name chooses it.
Kind kindByContent(QIODevice *device)
{
    if (!device || !device->isReadable())
        return Kind::None;
    if (PicHandler::canRead(device))
        return Kind::Pic;
    if (SgiHandler::canRead(device))
        return Kind::Sgi;
    if (PcxHandler::canRead(device))
        return Kind::Pcx;
    return Kind::None;
}

} // namespace

QImageIOPlugin::Capabilities ImageFormatsPlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    if (const Kind kind = kindByName(format); kind != Kind::None)
        return kind == Kind::Tga ? Capabilities(CanRead) : CanRead | CanWrite;
    if (!format.isEmpty())
        return {};
    return kindByContent(device) != Kind::None ? Capabilities(CanRead) : Capabilities();
}

QImageIOHandler *ImageFormatsPlugin::create(QIODevice *device, const QByteArray &format) const
{
    // QImageReader may pass a file's suffix as the format even when it
    // chose us by content, so readable content wins over the name.
    Kind kind = kindByContent(device);
    if (kind == Kind::None)
        kind = kindByName(format);
    QImageIOHandler *handler = nullptr;
    switch (kind) {
    case Kind::Pcx: handler = new PcxHandler; break;
    case Kind::Sgi: handler = new SgiHandler; break;
    case Kind::Pic: handler = new PicHandler; break;
    case Kind::Tga: handler = new TgaHandler; break;
    case Kind::None: return nullptr;
    }
    handler->setDevice(device);
    handler->setFormat(format);
    return handler;
}

} // namespace qorv::convert
