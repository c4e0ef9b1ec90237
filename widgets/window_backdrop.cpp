// A window's opacity, over a backdrop where no compositor blends it: the
// window then paints the picture beneath it under its background colour at
// its opacity, as a compositor would have blended them.
#include "widgets/window.h"

#include "platform/window_effects.h"
#include "widgets/dimmed_picture.h"

#include <QPaintEvent>
#include <QPainter>

namespace qorv::platform {

void Window::setOpacity255(int alpha)
{
    opacity_ = qBound(0, alpha, 255);
    // Without a compositor to blend it the window paints its blend itself
    // and must not be made see-through on top of that.
    setWindowOpacity(compositorActive() && !blendsItself_ ? opacity_ / 255.0 : 1.0);
    updateDimmedBackdrop();
    update();
}

void Window::setBackdrop(const QImage &picture)
{
    backdrop_ = picture;
    updateDimmedBackdrop();
    update();
}

void Window::updateDimmedBackdrop()
{
    dimmedBackdrop_.reset();
    if (backdrop_.isNull() || opacity_ == 255 || (compositorActive() && !blendsItself_)) {
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        return;
    }
    // Blended once, off this thread, so that the window can be mapped
    // meanwhile and a repaint is a plain copy however often the window's
    // children move over it.
    dimmedBackdrop_ = std::make_unique<DimmedPicture>(backdrop_, palette().color(QPalette::Window), opacity_);
    // The window paints every pixel itself; no background fill beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void Window::paintEvent(QPaintEvent *event)
{
    if (!dimmedBackdrop_) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter p(this);
    paintDimmed(p, event->region(), QPoint());
}

void Window::paintDimmed(QPainter &p, const QRegion &region, QPoint offset)
{
    // The picture holds device pixels: each logical rectangle is drawn from
    // the device rectangle under it, so that no pixel is scaled.
    const QImage &dimmed = dimmedBackdrop_->image();
    const qreal scale = pixelScale();
    const QRectF picture(QPointF(-offset), QSizeF(dimmed.size()) / scale);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &r : region) {
        const QRectF under = QRectF(r) & picture;
        if (under != QRectF(r))
            p.fillRect(r, palette().window());
        if (!under.isEmpty())
            p.drawImage(under, dimmed, QRectF((under.topLeft() + QPointF(offset)) * scale, under.size() * scale));
    }
}

void Window::paintBehind(QPainter &p, const QWidget *child, const QRegion &region)
{
    if (!dimmedBackdrop_) {
        for (const QRect &r : region)
            p.fillRect(r, palette().window());
        return;
    }
    paintDimmed(p, region, child->mapTo(this, QPoint()));
}

} // namespace qorv::platform
