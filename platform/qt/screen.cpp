/*
 * Reads the screen through Qt and multiplies Qt's logical sizes by the pixel ratio to get device
 * pixels. grab() cuts its picture to the bounds size() gives, and monitors() relies on the free
 * function monitorsOfQt().
 */
#include "platform/qt/screen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace qorv::platform {
namespace {

class QtScreen final : public ScreenSource
{
public:
    QSize size() const override
    {
        QScreen *s = QGuiApplication::primaryScreen();
        return s ? s->geometry().size() * s->devicePixelRatio() : QSize();
    }
    QImage grab(const QRect &region) const override
    {
        QScreen *s = QGuiApplication::primaryScreen();
        if (!s)
            return {};
        // Clipped before the copy, since QImage::copy() pads whatever lies outside the picture
        // with blank pixels instead of returning less.
        const QRect r = region.intersected(QRect(QPoint(0, 0), size()));
        if (r.isEmpty())
            return {};
        return s->grabWindow(0).toImage().copy(r).convertToFormat(QImage::Format_RGB32);
    }
    QPoint pointer() const override { return QCursor::pos(); }
    std::vector<QRect> monitors() const override
    {
        std::vector<QRect> all = monitorsOfQt();
        return all.empty() ? ScreenSource::monitors() : all;
    }
};

} // namespace

std::vector<QRect> monitorsOfQt()
{
    // Qt keeps each screen's top-left corner at its device position and
    // scales only its size.
    std::vector<QRect> out;
    for (const QScreen *s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        // A 1280x720 screen at (1920, 0) with ratio 1.5 becomes 1920x1080, still at (1920, 0).
        out.emplace_back(g.topLeft(), (QSizeF(g.size()) * s->devicePixelRatio()).toSize());
    }
    return out;
}

std::unique_ptr<ScreenSource> makeQtScreen()
{
    return std::make_unique<QtScreen>();
}

} // namespace qorv::platform
