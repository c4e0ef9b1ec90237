/*
 * Sorts pictures into the three pixel forms and converts between them. The form is chosen from the
 * pixel format, the palette or the presence of an alpha channel, and each form maps to one Qt
 * format. A picture already in that format is returned as it is; grey from colour goes through the
 * shared luma, and the remaining conversions are Qt's.
 */
#include "convert/pixel_forms.h"

#include <algorithm>

namespace qorv::convert {

namespace {

bool paletteIsGrey(const QImage &image)
{
    const QList<QRgb> table = image.colorTable();
    // Each entry must also be opaque, since the grey form has no place for transparency. An empty
    // table does not count as grey.
    return !table.isEmpty() && std::all_of(table.begin(), table.end(), [](QRgb c) {
        return qAlpha(c) == 255 && qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
    });
}

// Qt's own grey conversion may go through a colour-space transform; ours is
// the same luma everywhere, so a grey output matches the documented formula.
QImage greyFromColour(const QImage &colour)
{
    QImage grey(colour.size(), QImage::Format_Grayscale8);
    if (grey.isNull())
        return grey;
    for (int y = 0; y < colour.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(colour.constScanLine(y));
        std::uint8_t *out = grey.scanLine(y);
        for (int x = 0; x < colour.width(); ++x)
            out[x] = luma(in[x]);
    }
    // A new QImage does not take over the source's resolution, so it is copied by hand.
    grey.setDotsPerMeterX(colour.dotsPerMeterX());
    grey.setDotsPerMeterY(colour.dotsPerMeterY());
    return grey;
}

} // namespace

PixelForm formOf(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        return PixelForm::Grey;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        if (paletteIsGrey(image))
            return PixelForm::Grey;
        // A coloured or partly transparent palette falls through to the alpha test below.
        break;
    default:
        break;
    }
    return image.hasAlphaChannel() ? PixelForm::Rgba : PixelForm::Rgb;
}

QImage::Format qtFormatOf(PixelForm form)
{
    switch (form) {
    case PixelForm::Grey: return QImage::Format_Grayscale8;
    case PixelForm::Rgb: return QImage::Format_RGB32;
    case PixelForm::Rgba: return QImage::Format_ARGB32;
    }
    return QImage::Format_Invalid;
}

// Follows the branches of toForm, so a change to the conversion path there has to be repeated
// here.
qint64 toFormCost(const QImage &image, PixelForm form)
{
    const QImage::Format from = image.format();
    if (from == qtFormatOf(form))
        return 0;
    // Widened before multiplying, so large dimensions do not overflow int.
    const qint64 pixels = qint64(image.width()) * image.height();
    if (form != PixelForm::Grey)
        return pixels * 4;
    // Palettes and other packings reach grey through an RGB32 copy.
    const bool direct = from == QImage::Format_Grayscale16 || from == QImage::Format_RGB32
                        || from == QImage::Format_ARGB32;
    // The intermediate copy counts too: a 100 x 100 indexed picture costs 10000 + 40000 = 50000
    // bytes.
    return pixels + (direct ? 0 : pixels * 4);
}

QImage toForm(const QImage &image, PixelForm form)
{
    const QImage::Format target = qtFormatOf(form);
    if (image.format() == target)
        return image;
    if (form != PixelForm::Grey)
        return image.convertToFormat(target);
    if (image.format() == QImage::Format_Grayscale16)
        return image.convertToFormat(QImage::Format_Grayscale8);
    // Both formats can be read directly as QRgb, which greyFromColour requires; luma ignores the
    // alpha byte.
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32)
        return greyFromColour(image);
    const QImage colour = image.convertToFormat(QImage::Format_RGB32);
    return colour.isNull() ? QImage() : greyFromColour(colour);
}

} // namespace qorv::convert
