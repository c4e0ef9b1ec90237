// A picture handed to an encoder one line at a time, top to bottom, in one
// of the three pixel forms. A decoded picture and a JPEG file decoded while
// it is being encoded look the same to the encoders, so a large JPEG never
// has to be held whole.
#pragma once

#include "convert/pixel_forms.h"

#include <QImage>

#include <cstdint>

namespace qorv::convert {

class PictureLines {
public:
    virtual ~PictureLines() = default;

    int width() const { return width_; }
    int height() const { return height_; }
    PixelForm form() const { return form_; }
    int dotsPerMeterX() const { return dotsPerMeterX_; }
    int dotsPerMeterY() const { return dotsPerMeterY_; }

    // The next line: width() bytes for grey, width() QRgb otherwise. Valid
    // until the following call. Null when the source turned out unreadable
    // (corrupt or cut short); never called past the last line.
    virtual const std::uint8_t *next() = 0;

    // Reads whatever the encoder left unread and answers whether the source
    // was whole and readable to its end.
    virtual bool drain() = 0;

protected:
    void describe(int width, int height, PixelForm form, int dotsPerMeterX, int dotsPerMeterY)
    {
        width_ = width;
        height_ = height;
        form_ = form;
        dotsPerMeterX_ = dotsPerMeterX;
        dotsPerMeterY_ = dotsPerMeterY;
    }

private:
    int width_ = 0;
    int height_ = 0;
    PixelForm form_ = PixelForm::Rgb;
    int dotsPerMeterX_ = 0;
    int dotsPerMeterY_ = 0;
};

// The lines of a decoded picture already in a pixel form.
class ImageLines final : public PictureLines {
public:
    explicit ImageLines(const QImage &image) : image_(image)
    {
        describe(image.width(), image.height(), formOf(image), image.dotsPerMeterX(), image.dotsPerMeterY());
    }
    const std::uint8_t *next() override { return image_.constScanLine(y_++); }
    bool drain() override { return true; }

private:
    QImage image_;
    int y_ = 0;
};

// Per-line conversions for encoders that write a fixed layout whatever form
// their lines come in. Alpha is 255 where the lines have none.
inline void toRgbBytes(const PictureLines &lines, const std::uint8_t *line, std::uint8_t *out, bool withAlpha)
{
    const int width = lines.width();
    if (lines.form() == PixelForm::Grey) {
        for (int x = 0; x < width; ++x) {
            *out++ = line[x];
            *out++ = line[x];
            *out++ = line[x];
            if (withAlpha)
                *out++ = 255;
        }
        return;
    }
    const auto *px = reinterpret_cast<const QRgb *>(line);
    const bool keepAlpha = lines.form() == PixelForm::Rgba;
    for (int x = 0; x < width; ++x) {
        const QRgb c = px[x];
        *out++ = std::uint8_t(c >> 16);
        *out++ = std::uint8_t(c >> 8);
        *out++ = std::uint8_t(c);
        if (withAlpha)
            *out++ = keepAlpha ? std::uint8_t(c >> 24) : 255;
    }
}

} // namespace qorv::convert
