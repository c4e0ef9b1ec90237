#pragma once
// A picture pinned to the screen: a frameless window exactly the picture's
// size, at the place it was taken from, above other windows and out of the
// taskbar. It is dragged anywhere with the left button, zoomed with the wheel
// (with a short readout of the zoom), and closed with Esc or a double-click.
#include "widgets/window.h"

#include <QImage>
#include <QTimer>

class QLabel;

namespace qorv {

class PinnedPicture final : public platform::Window
{
    Q_OBJECT
public:
    static constexpr int minZoom = 10;
    static constexpr int maxZoom = 500;
    static constexpr int zoomStep = 10;

    // `deviceArea`: where the pixels were, in device pixels of the desktop.
    PinnedPicture(const QImage &picture, const QRect &deviceArea);

    const QImage &picture() const { return picture_; }
    int zoomPercent() const { return zoom_; }
    // Kept between minZoom and maxZoom; the top-left corner stays put.
    void setZoomPercent(int percent);

signals:
    // A right click: the caller offers what can be done with the picture.
    void menuRequested(QPoint globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QImage picture_;
    int zoom_ = 100;
    QPoint pressAt_;
    QPoint startPos_;
    bool pressed_ = false;
    bool dragging_ = false;
    QLabel *readout_;
    QTimer hideReadout_;
};

} // namespace qorv
