// A window's opacity, over a backdrop where no compositor blends it: the
// window then paints the picture beneath it under its background colour at
// its opacity, as a compositor would have blended them.
#include "widgets/window.h"

#include "platform/window_effects.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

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
    // Opaque pixels: drawn as they are, the veil blended over them.
    backdrop_ = picture.convertToFormat(QImage::Format_RGB32);
    updateDimmedBackdrop();
    update();
}

void Window::updateDimmedBackdrop()
{
    dimsBackdrop_ = !backdrop_.isNull() && opacity_ != 255 && !(compositorActive() && !blendsItself_);
    // The window then paints every pixel itself; no background fill
    // beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent, dimsBackdrop_);
}

void Window::paintEvent(QPaintEvent *event)
{
    if (!dimsBackdrop_) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter p(this);
    paintDimmed(p, event->region(), QPoint());
}

void Window::paintDimmed(QPainter &p, const QRegion &region, QPoint offset)
{
    // The picture holds device pixels: each logical rectangle is drawn from
    // the device rectangle under it, so that no pixel is scaled. The veil is
    // blended as the painter blends a translucent fill, which is how a
    // compositor blends the window, only where it is painted: nothing is
    // blended ahead for pixels that may never be shown.
    const qreal scale = pixelScale();
    const QRectF picture(QPointF(-offset), QSizeF(backdrop_.size()) / scale);
    QColor veil = palette().color(QPalette::Window);
    veil.setAlpha(opacity_);
    // At a whole scale a logical rectangle covers whole device pixels, and
    // the fill covers exactly those the picture was drawn on.
    const bool whole = scale == std::floor(scale);
    for (const QRect &r : region) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        const QRectF under = QRectF(r) & picture;
        if (under != QRectF(r))
            p.fillRect(r, palette().window());
        if (under.isEmpty())
            continue;
        const QRectF source((under.topLeft() + QPointF(offset)) * scale, under.size() * scale);
        if (whole) {
            p.drawImage(under, backdrop_, source);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.fillRect(under, veil);
            continue;
        }
        QImage dimmed = backdrop_.copy(source.toAlignedRect());
        {
            QPainter d(&dimmed);
            d.fillRect(dimmed.rect(), veil);
        }
        p.drawImage(under, dimmed, QRectF(source.topLeft() - source.toAlignedRect().topLeft(), source.size()));
    }
}

void Window::paintBehind(QPainter &p, const QWidget *child, const QRegion &region)
{
    if (!dimsBackdrop_) {
        for (const QRect &r : region)
            p.fillRect(r, palette().window());
        return;
    }
    paintDimmed(p, region, child->mapTo(this, QPoint()));
}

} // namespace qorv::platform
