#include "widgets/canvas.h"
#include "widgets/event_pixel.h"
#include "widgets/window.h"

#include <QBuffer>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include "widgets/window.h"

#include <cmath>

namespace qorv::platform {

Canvas::Canvas(QWidget *parent)
    : QWidget(parent)
    , background_(颜色(palette().color(QPalette::Window).rgb()))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    ensureSize();
}

void Canvas::setThinBorder(bool on)
{
    border_ = on;
    update();
}

void Canvas::setBackgroundColour(颜色值 c)
{
    background_ = c;
    update();
}

qreal Canvas::pixelScale() const
{
    const qreal s = devicePixelRatio();
    return s > 0 ? s : 1.0;
}

QSize Canvas::pixelSize() const
{
    return pixelExact_ ? pixels_.size() : size();
}

void Canvas::setPixelGeometry(const QRect &r)
{
    pixelExact_ = true;
    pixels_ = r;
    placeOverPixels();
}

void Canvas::setSeeThroughEdges(bool on)
{
    seeThroughEdges_ = on;
    // Qt then paints what lies beneath before this canvas paints over it.
    setAttribute(Qt::WA_OpaquePaintEvent, !on);
    update();
}

QRect Canvas::pixelGeometry() const
{
    if (pixelExact_)
        return pixels_;
    const qreal s = pixelScale();
    return QRect((QPointF(pos()) * s).toPoint(), (QSizeF(size()) * s).toSize());
}

void Canvas::placeOverPixels()
{
    // The smallest logical rectangle that holds the device rectangle; where
    // it reaches past it the parent's own look is painted (see paintEvent).
    const qreal s = pixelScale();
    const int left = int(std::floor(pixels_.x() / s)), top = int(std::floor(pixels_.y() / s));
    const int right = int(std::ceil((pixels_.x() + pixels_.width()) / s));
    const int bottom = int(std::ceil((pixels_.y() + pixels_.height()) / s));
    const QRect next(left, top, qMax(1, right - left), qMax(1, bottom - top));
    const QRect before = geometry();
    // The content hangs from the top-left corner: while that corner stays, a
    // resize leaves every pixel that stays where it was, and only what it
    // uncovers is painted (a rubber band's move then repaints two strips,
    // not the whole selection). Unscaled only, where logical rectangles are
    // the device pixels.
    const bool anchored = s == 1.0 && !seeThroughEdges_ && isVisible() && before.topLeft() == next.topLeft();
    setAttribute(Qt::WA_StaticContents, anchored);
    setGeometry(next);
    if (!anchored) {
        update();
        return;
    }
    if (border_ && before.size() != next.size()) {
        // The border lies over the edge pixels: where the right and bottom
        // edges were, and where they are now.
        const QRect inside(QPoint(0, 0), next.size());
        for (const QRect &edge : {QRect(before.width() - 1, 0, 1, before.height()),
                                  QRect(0, before.height() - 1, before.width(), 1),
                                  QRect(next.width() - 1, 0, 1, next.height()),
                                  QRect(0, next.height() - 1, next.width(), 1)})
            update(edge & inside);
    }
}

bool Canvas::event(QEvent *event)
{
    // Moved to a screen of another scale: the same device pixels are now
    // other logical ones.
    if (pixelExact_ && (event->type() == QEvent::ScreenChangeInternal))
        placeOverPixels();
    return QWidget::event(event);
}

void Canvas::ensureSize() const
{
    const QSize want = pixelSize().expandedTo(QSize(1, 1));
    if (content_.size() == want)
        return;
    // Growing keeps what was drawn; the new area shows the background.
    QImage grown(want, QImage::Format_RGB32);
    grown.fill(转QColor(background_));
    if (!content_.isNull()) {
        QPainter p(&grown);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, content_);
    }
    content_ = std::move(grown);
}

void Canvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Anchored (see placeOverPixels()), Qt repaints what the resize uncovered.
    if (!testAttribute(Qt::WA_StaticContents))
        update();
}

void Canvas::drawPicture(const QImage &picture, int x, int y)
{
    if (picture.isNull())
        return;
    if (x == 0 && y == 0 && picture.size() == pixelSize() && picture.format() == QImage::Format_RGB32) {
        // Covers the whole surface: share the picture instead of copying it.
        content_ = picture;
        drawn();
        return;
    }
    ensureSize();
    QPainter p(&content_);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(x, y, picture);
    drawn();
}

void Canvas::drawPicture(const QImage &picture, int x, int y, int width, int height)
{
    if (picture.isNull() || width <= 0 || height <= 0)
        return;
    ensureSize();
    QPainter p(&content_);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRect(x, y, width, height), picture);
    drawn();
}

颜色值 Canvas::pixel(int x, int y) const
{
    ensureSize();
    if (!content_.valid(x, y))
        return 0;
    return 颜色(content_.pixel(x, y));
}

void Canvas::setPenColour(颜色值 c)
{
    pen_.setColor(转QColor(c));
}

void Canvas::setPenStyle(Qt::PenStyle style)
{
    pen_.setStyle(style);
}

void Canvas::drawLine(int x1, int y1, int x2, int y2)
{
    ensureSize();
    QPainter p(&content_);
    QPen pen = pen_;
    pen.setWidth(1);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.drawLine(x1, y1, x2, y2);
    drawn();
}

bool Canvas::comparesDrawings() const
{
    return repaintsOnlyChanges_ && qsizetype(content_.width()) * content_.height() <= comparedPixels;
}

void Canvas::drawn()
{
    if (!comparesDrawings()) {
        update();
        return;
    }
    // Once the handler drawing now is done, the content is held to what the
    // screen shows: the same pixels drawn again ask for no repaint.
    if (checkPending_)
        return;
    checkPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            checkPending_ = false;
            if (painted_.isNull() || content_ != painted_)
                update();
        },
        Qt::QueuedConnection);
}

void Canvas::copyTo(Canvas &target, const QRect &region, QPoint to) const
{
    if (region.isEmpty())
        return;
    ensureSize();
    if (to.isNull() && region.size() == target.pixelSize() && content_.rect().contains(region)) {
        // Replaces the whole target: the target shares the source's pixels
        // instead of copying them, and the first drawing on either side
        // copies them then (a read-only picture over the source's memory,
        // which it keeps alive).
        const uchar *at = content_.constBits() + region.y() * content_.bytesPerLine()
                        + qsizetype(region.x()) * (content_.depth() / 8);
        // Each target pixel shows the same source pixel as before when the
        // target was showing a share of the same memory, offset from its
        // position as before: then only what its new geometry uncovered
        // needs painting, which Qt asks for itself.
        const QPoint offset = region.topLeft() - target.pixelGeometry().topLeft();
        const bool same = target.shared_.source == content_.constBits() && target.shared_.offset == offset
                       && target.content_.constBits() == target.shared_.first;
        target.content_ = QImage(at, region.width(), region.height(), content_.bytesPerLine(), content_.format(),
                                 [](void *keep) { delete static_cast<QImage *>(keep); }, new QImage(content_));
        target.shared_ = {content_.constBits(), target.content_.constBits(), offset};
        if (!same)
            target.update();
        return;
    }
    target.ensureSize();
    QPainter p(&target.content_);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(to, content_, region);
    target.update();
}

QByteArray Canvas::toBmp(int width, int height) const
{
    if (width <= 0 || height <= 0)
        return {};
    // Pixels past the content's edge are the background, as on screen.
    ensureSize();
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(转QColor(background_));
    {
        QPainter p(&picture);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, content_, 0, 0, width, height);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(picture))
        return {};
    return bytes;
}

void Canvas::clearPicture()
{
    // Dropped rather than filled: content shared with another canvas would
    // be copied first only to be painted over.
    content_ = QImage();
    ensureSize();
    update();
}

void Canvas::paintEvent(QPaintEvent *event)
{
    ensureSize();
    // What the screen shows from now on, where all of the canvas is painted;
    // shared until the next drawing (a small canvas only).
    if (comparesDrawings() && (QRegion(rect()) - event->region()).isEmpty())
        painted_ = content_;
    else
        painted_ = QImage();
    QPainter p(this);
    if (pixelExact_) {
        // Device pixels drawn from device pixels: nothing is scaled. The
        // logical rectangle may reach a fraction past them; there the window
        // shows what it shows around the canvas.
        const qreal s = pixelScale();
        const QRectF at(QPointF(pixels_.topLeft()) / s - QPointF(pos()), QSizeF(content_.size()) / s);
        const QRect inner(QPoint(int(std::ceil(at.left())), int(std::ceil(at.top()))),
                          QPoint(int(std::floor(at.right())) - 1, int(std::floor(at.bottom())) - 1));
        const QRegion outside = event->region() - inner;
        if (!outside.isEmpty() && !seeThroughEdges_) {
            if (auto *w = qobject_cast<Window *>(window()))
                w->paintBehind(p, this, outside);
        }
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(at, content_, QRectF(content_.rect()));
        if (border_) {
            // One device pixel wide, over the content's edge pixels.
            const QBrush shadow = palette().color(QPalette::Shadow);
            const qreal px = 1 / s;
            p.fillRect(QRectF(at.left(), at.top(), at.width(), px), shadow);
            p.fillRect(QRectF(at.left(), at.bottom() - px, at.width(), px), shadow);
            p.fillRect(QRectF(at.left(), at.top(), px, at.height()), shadow);
            p.fillRect(QRectF(at.right() - px, at.top(), px, at.height()), shadow);
        }
        return;
    }
    p.drawImage(0, 0, content_);
    if (border_) {
        p.setPen(QPen(palette().color(QPalette::Shadow), 1));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

QPoint Canvas::pixelOf(const QMouseEvent &event) const
{
    if (const auto *w = qobject_cast<const Window *>(window()))
        return w->devicePos(&event, this);
    return eventPixel(event, *this, pixelScale());
}

void Canvas::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    emit pressed(event->button(), pixelOf(*event));
}

void Canvas::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    emit released(event->button(), pixelOf(*event));
}

void Canvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Not a second press: the window's default would turn it into one.
    event->accept();
    emit doubleClicked(pixelOf(*event));
}

} // namespace qorv::platform
