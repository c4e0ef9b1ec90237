#pragma once
// A screen that shows a given picture and a given pointer position, and keeps
// a record of every region it was asked for.
#include "platform/screen.h"

#include <QList>

namespace qorv::test {

class ScriptedScreen final : public platform::ScreenSource
{
public:
    QImage picture;
    QPoint pointerAt;
    bool blank = false; // the server hands back nothing
    mutable QList<QRect> grabbed;
    int holds = 0; // holds not yet released
    // False: a desktop that shows the pointer to our own windows only.
    bool pointerShown = true;
    int stills = 0; // still pictures taken

    QSize size() const override { return picture.size(); }
    QImage grab(const QRect &region) const override
    {
        grabbed.append(region);
        const QRect r = region.intersected(picture.rect());
        if (blank || r.isEmpty())
            return {};
        return picture.copy(r);
    }
    QPoint pointer() const override { return pointerAt; }
    bool pointerEverywhere() const override { return pointerShown; }
    QImage stillPicture() override
    {
        ++stills;
        return blank ? QImage() : picture;
    }
    void hold() override { ++holds; }
    void release() override { --holds; }
    // None: the whole picture on one monitor.
    std::vector<QRect> monitorsAt;
    std::vector<QRect> monitors() const override
    {
        return monitorsAt.empty() ? ScreenSource::monitors() : monitorsAt;
    }
};

// A picture in which no two pixels share a colour, so that a picture drawn
// one pixel off is caught.
inline QImage 各不相同的画面(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgb(x & 0xff, y & 0xff, (x >> 8) | (y >> 8) << 4));
    return img;
}

} // namespace qorv::test
