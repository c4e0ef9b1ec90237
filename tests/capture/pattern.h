#pragma once
// A screen of known pixels: every pixel differs from its neighbours, so a
// picture shifted by one pixel shows.
#include <QImage>

namespace rig {

inline QImage pattern(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgb(x & 0xff, y & 0xff, (x * 7 + y * 13) & 0xff));
    return img;
}

} // namespace rig
