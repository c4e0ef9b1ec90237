#pragma once
// A child drawing surface that keeps what is drawn on it as its own content and
// repaints that content by itself whenever it is uncovered.
#include "shared/colour.h"

#include <QByteArray>
#include <QImage>
#include <QPen>
#include <QWidget>

namespace qorv::platform {

class Canvas : public QWidget
{
    Q_OBJECT
public:
    explicit Canvas(QWidget *parent = nullptr);

    // A thin single-line border, drawn over the content: it never takes room
    // from the drawing surface, so what is saved or read is the content alone.
    void setThinBorder(bool on);
    bool thinBorder() const { return border_; }

    // Colour of surface that nothing has been drawn on yet.
    void setBackgroundColour(颜色值 c);
    颜色值 backgroundColour() const { return background_; }

    // Draws at natural size with the top-left corner at (x, y); the surface
    // clips what falls outside.
    void drawPicture(const QImage &picture, int x, int y);
    // Draws scaled to width x height with nearest-pixel sampling (no smoothing):
    // an integer enlargement turns each source pixel into a solid block.
    void drawPicture(const QImage &picture, int x, int y, int width, int height);

    颜色值 pixel(int x, int y) const;

    void setPenColour(颜色值 c);
    void setPenStyle(Qt::PenStyle style);
    void drawLine(int x1, int y1, int x2, int y2);

    // Plain copy: the source pixels replace the target's, with the region's
    // top-left corner at the target's `to`.
    void copyTo(Canvas &target, const QRect &region, QPoint to = {}) const;

    // The width x height rectangle of the content from its origin, as the
    // bytes of a 24-bit BMP file. Empty when the rectangle is empty.
    QByteArray toBmp(int width, int height) const;

    // For a small canvas drawn over and over with mostly the same pixels (the
    // magnifier, twenty times a second): a drawing asks for a repaint only
    // when, once the handler drawing it is done, the content differs from
    // what was last painted of it whole.
    void setRepaintsOnlyChanges(bool on) { repaintsOnlyChanges_ = on; }

    // Drops the content: the surface shows only its background colour again.
    void clearPicture();

    // Geometry in device pixels of the parent's client area. Once set, the
    // content holds one pixel per device pixel and is painted unscaled exactly
    // there, whatever the scale factor: what the canvas shows, reads and saves
    // are the screen's own pixels. Without it the content follows the logical
    // size (and a scale factor enlarges it on the screen).
    void setPixelGeometry(const QRect &r);
    QRect pixelGeometry() const;
    // Where the logical rectangle reaches past the device pixels, show the
    // widgets beneath (for a canvas lying over another one) rather than the
    // window's own look.
    void setSeeThroughEdges(bool on);

    const QImage &content() const
    {
        ensureSize();
        return content_;
    }
    // Direct access for code that fills the surface itself; call update() after.
    QImage &content()
    {
        ensureSize();
        return content_;
    }

signals:
    // Button presses, releases and double-clicks on the canvas are its own, as
    // a control's are: they never fall through to the window beneath. `pos`
    // is the device pixel of the window's client area the event happened on
    // (the coordinates of pixelGeometry() for a canvas placed on a window).
    void pressed(Qt::MouseButton button, QPoint pos);
    void released(Qt::MouseButton button, QPoint pos);
    void doubleClicked(QPoint pos);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // The content follows the canvas's size when it is next drawn, read or
    // painted, not on every resize: a canvas resized several times in a row
    // (a rubber band sets its width and height one after the other) then
    // reallocates once.
    void ensureSize() const;
    QSize pixelSize() const;
    qreal pixelScale() const;
    // Where a press, release or double-click happened: see the signals.
    QPoint pixelOf(const QMouseEvent &event) const;
    void placeOverPixels();
    // After a drawing: a repaint, unless the canvas compares its drawings
    // and shows the same pixels already.
    void drawn();
    bool comparesDrawings() const;
    static constexpr qsizetype comparedPixels = 256 * 256;

    mutable QImage content_;
    // Where a copyTo() left the content sharing the source's pixels: the
    // source's memory, the content's first pixel then, and the source pixel
    // at the canvas's corner less the corner.
    struct Shared {
        const uchar *source = nullptr;
        const uchar *first = nullptr;
        QPoint offset;
    } shared_;
    QRect pixels_;
    bool pixelExact_ = false;
    bool seeThroughEdges_ = false;
    颜色值 background_;
    QPen pen_;
    bool border_ = false;
    // setRepaintsOnlyChanges(): the content as last painted whole, and
    // whether a drawing waits to be held to it.
    bool repaintsOnlyChanges_ = false;
    QImage painted_;
    bool checkPending_ = false;
};

} // namespace qorv::platform
