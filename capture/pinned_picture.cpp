/*
 * Zooming and dragging both act on the window's geometry: a zoom step resizes it in device pixels,
 * and painting stretches the untouched picture over whatever size it has. A press records where
 * pointer and window were, later moves are measured from there, and the release ends the drag. A
 * context menu request is only passed on as a signal.
 */
#include "capture/pinned_picture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace qorv {

PinnedPicture::PinnedPicture(const QImage &picture, const QRect &deviceArea)
    : picture_(picture)
    , readout_(new QLabel(this))
{
    setObjectName(QStringLiteral("钉图"));
    setAccessibleDescription(objectName());
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAlwaysOnTop(true);
    setEscCloses(true);
    setMouseTracking(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Dragged and zoomed as one window, wherever it lies.
    keepWhole();
    setSkipTaskbar();
    // Only the corner of deviceArea is used; the size is the picture's, at least 1 × 1 so that an
    // empty picture still gives a valid window.
    setDeviceGeometry(QRect(deviceArea.topLeft(), picture.size().expandedTo(QSize(1, 1))));

    readout_->setObjectName(QStringLiteral("标签_缩放"));
    readout_->setAccessibleDescription(readout_->objectName());
    readout_->setStyleSheet(QStringLiteral("QLabel { background-color: #202020; color: #ffffff; padding: 1px 4px; }"));
    // Presses on the readout fall through to the window, so a drag can start there too.
    readout_->setAttribute(Qt::WA_TransparentForMouseEvents);
    readout_->hide();
    hideReadout_.setSingleShot(true);
    hideReadout_.setInterval(1200);
    connect(&hideReadout_, &QTimer::timeout, readout_, &QWidget::hide);
}

void PinnedPicture::setZoomPercent(int percent)
{
    percent = qBound(minZoom, percent, maxZoom);
    if (percent == zoom_)
        return;
    zoom_ = percent;
    // Computed from the original size each time, so rounding never accumulates. At 10%, 4 pixels
    // give 0.4, which rounds to 0 and is raised to 1.
    const QSize size(qMax(1, int(std::lround(picture_.width() * zoom_ / 100.0))),
                     qMax(1, int(std::lround(picture_.height() * zoom_ / 100.0))));
    setDeviceGeometry(QRect(deviceFrame().topLeft(), size));
    readout_->setText(QStringLiteral("%1%").arg(zoom_));
    readout_->adjustSize();
    readout_->move(2, 2);
    readout_->show();
    readout_->raise();
    // Restarts a running timer, so the readout hides 1.2 seconds after the last change.
    hideReadout_.start();
    update();
}

void PinnedPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // At 100% each pixel of the picture is one device pixel; enlarged, each
    // becomes a block, reduced they are smoothed.
    p.setRenderHint(QPainter::SmoothPixmapTransform, zoom_ < 100);
    p.drawImage(QRectF(rect()), picture_);
}

void PinnedPicture::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    dragging_ = false;
    pressAt_ = event->globalPosition().toPoint();
    startPos_ = pos();
}

void PinnedPicture::mouseMoveEvent(QMouseEvent *event)
{
    if (!pressed_ || !(event->buttons() & Qt::LeftButton))
        return;
    // Global coordinates, because the window moves under the pointer and local ones would shift
    // with it.
    const QPoint delta = event->globalPosition().toPoint() - pressAt_;
    // Not at the slightest move: a double-click must stay a double-click.
    if (!dragging_ && delta.manhattanLength() < QApplication::startDragDistance())
        return;
    // Once set, the threshold no longer applies, so the window can be dragged back close to its
    // start.
    dragging_ = true;
    move(startPos_ + delta);
}

void PinnedPicture::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pressed_ = false;
}

void PinnedPicture::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        close();
}

void PinnedPicture::wheelEvent(QWheelEvent *event)
{
    // Division truncates: 240 is two notches, taking 100% to 120%, while 60 changes nothing.
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0)
        setZoomPercent(zoom_ + notches * zoomStep);
    event->accept();
}

void PinnedPicture::contextMenuEvent(QContextMenuEvent *event)
{
    emit menuRequested(event->globalPos());
}

} // namespace qorv
