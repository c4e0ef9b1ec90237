#pragma once
// A top-level window as the tools see it: its left, top, width and height are
// those of its outer frame, it can be loaded modally or not, and it reports the
// few events the program handles.
#include <QImage>
#include <QRegion>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace qorv::platform {

class WindowPieces;
class ComeBack;
class KeyWatch;
class Activation;

// A window has just been hidden: gives the window system and the programs
// beneath it `ms` to show what it covered. Timers and repaints run
// meanwhile; the user's input waits.
void waitForScreenToSettle(int ms);


class Window : public QWidget
{
    Q_OBJECT
public:
    explicit Window(QWidget *parent = nullptr);
    ~Window() override;

    // Outer frame, in screen coordinates.
    int left() const;
    int top() const;
    int outerWidth() const;
    int outerHeight() const;
    void setLeft(int x);
    void setTop(int y);
    void setOuterWidth(int w);
    void setOuterHeight(int h);

    // A frame the user cannot resize whose outer size is `outer`; the client
    // area follows from the frame the window manager gives it.
    void setFixedOuterSize(QSize outer);

    // The window's "centred" position mode: centres the outer frame on the
    // whole screen.
    void centreOnScreen();

    // The outer frame in the screen's device pixels (the pixels the screen
    // source and the pointer count in), whatever scale Qt applies here.
    QRect deviceFrame() const;
    // Whether the pointer of a move, where the window system saw it, is over
    // the window where it stands now. A move queued while the window was
    // being moved away (a compositor placing a window shown again under a
    // still pointer, then our own move) tells of the place it left.
    bool isUnder(const QMouseEvent *move) const;
    // Moves the outer frame to a device-pixel position, exactly.
    void moveDeviceFrame(QPoint topLeft);
    // Places the client area exactly over `area`, in device pixels: for the
    // frameless windows that cover the desktop. Where the system wants a
    // window over several monitors split (see window_pieces.h), a window not
    // yet shown becomes one native window per monitor, while it keeps its
    // children, geometry and events as one window.
    void setDeviceGeometry(const QRect &area);
    // Device pixels per logical unit of this window.
    qreal pixelScale() const;
    // Where a pointer event on the window or on `receiver`, one of its
    // children, happened, in device pixels of the client area: a press or
    // release as the window system reported it, whatever the pointer has
    // done since.
    QPoint devicePos(const QMouseEvent *event, const QWidget *receiver = nullptr) const;

    // Keeps the window out of taskbars and pagers; before it is first shown.
    void setSkipTaskbar();

    // Where a box about this window belongs: the window, or its piece on the
    // monitor under the pointer.
    QWidget *dialogParent();

    // Paints, in `child`'s coordinates, what this window itself shows behind
    // the child: for a child that does not cover all of its own rectangle.
    void paintBehind(QPainter &p, const QWidget *child, const QRegion &region);

    // Switches the stay-on-top state of the existing window; never hides,
    // moves or re-creates it.
    void setAlwaysOnTop(bool on);
    bool alwaysOnTop() const { return onTop_; }

    // Window opacity 0..255. The window's own look may emulate it where no
    // compositing manager blends windows (see window_effects.h).
    void setOpacity255(int alpha);
    int opacity255() const { return opacity_; }
    // What lies beneath the window, in its client coordinates. Without a
    // compositing manager the opacity alone changes nothing on the screen, so
    // the window then paints this picture under its background colour at its
    // opacity, as a compositor would have blended them.
    void setBackdrop(const QImage &picture);
    bool emulatesOpacity() const { return dimsBackdrop_; }
    // The window paints its blend over the backdrop itself even where a
    // compositor could blend it: a compositor fades the children with the
    // window, and children that show pictures of their own (a magnifier)
    // must show them as they are. Before setOpacity255().
    void setBlendsItself(bool on) { blendsItself_ = on; }

    void setEscCloses(bool on) { escCloses_ = on; }
    // Asked first when Esc is pressed on the window (before it closes, where
    // Esc closes it): returns true when it took the key for something else.
    void setEscHandler(std::function<bool()> handler) { escHandler_ = std::move(handler); }
    // Once the window is on the screen, asks for it (or `other`, which is to
    // stay above it) to be raised and given the keyboard (see
    // requestActivation()); for a window that takes input from the moment it
    // shows.
    void activateWhenShown(QWidget *other = nullptr);
    // Asked about every key pressed while the window has the keyboard, before
    // the control with the focus sees it: returns true when it took the key.
    void setKeyHandler(std::function<bool(int key, Qt::KeyboardModifiers modifiers)> handler);

    // Non-modal load: runs the creation handling, then shows the window unless
    // `showAfterCreated` is false (a window may show itself later).
    void load(bool showAfterCreated = true);
    // Modal load: creation handling, show, then a local event loop that returns
    // once the window is gone. Qt::WindowModal blocks only the window's
    // transient parents, so the rest of the program keeps its input.
    void loadModal(Qt::WindowModality modality = Qt::ApplicationModal);
    // Runs the about-to-be-destroyed handling once, hides the window and
    // deletes it when control is back in the event loop.
    void destroyWindow();
    bool isBeingDestroyed() const { return destroying_; }
    // A window hidden and shown again comes back where it was.
    void setVisible(bool visible) override;

signals:
    void created();
    void aboutToBeDestroyed();
    // Pointer positions are in device pixels from the client area's origin,
    // taken from the event itself: where the press was, not where the pointer
    // has got to by the time the press is handled.
    void mouseMoved(QPoint clientPos);
    void buttonPressed(Qt::MouseButton button, QPoint clientPos);
    void buttonReleased(Qt::MouseButton button, QPoint clientPos);

protected:
    // Never split across monitors: for windows that move or resize while
    // shown (a pinned picture), and for the pieces themselves.
    void keepWhole() { splittable_ = false; }
    // Lifecycle and the pointer (window.cpp).
    void closeEvent(QCloseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Esc (window_keys.cpp).
    void keyPressEvent(QKeyEvent *event) override;
    // The outer size as laid out, kept whenever the frame may have changed
    // (window_geometry.cpp).
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    // One native window per monitor: what the window and its children paint
    // goes to the pieces (window_split.cpp).
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The blend over the backdrop (window_backdrop.cpp).
    void paintEvent(QPaintEvent *event) override;

private:
    QSize frameExtra() const;
    // Where a window about to be shown again goes, its monitor having gone
    // away meanwhile, to be on one that is there (window_geometry.cpp).
    std::optional<QPoint> placeOnMonitors() const;
    // Logical to device pixels and back, around the window's screen origin.
    QPoint toDevice(QPoint logical) const;
    QPoint toLogical(QPoint device) const;
    void paintDimmed(QPainter &p, const QRegion &region, QPoint offset);
    void applyFixedOuterSize();
    void updateDimmedBackdrop();
    void splitAcross(const QRect &area, std::unique_ptr<WindowPieces> pieces);
    void showPieces(bool visible);
    // What a child paints is seen by the window while it is split.
    void watchChild(QObject *child);

    QImage backdrop_;
    bool dimsBackdrop_ = false;
    QSize fixedOuter_;
    QSize appliedExtra_{-1, -1};
    int opacity_ = 255;
    bool onTop_ = false;
    bool escCloses_ = false;
    std::function<bool()> escHandler_;
    bool destroying_ = false;
    bool blendsItself_ = false;
    // Each a child of the window, made when first needed.
    KeyWatch *keys_ = nullptr;         // the key handler (window_keys.h)
    Activation *activation_ = nullptr; // activateWhenShown() (window_activation.h)
    ComeBack *comeBack_ = nullptr;     // back where it was (window_come_back.h)
    bool splittable_ = true;
    // Shown as one native window per monitor: what its children paint while
    // the window brings its own picture up to date goes to the pieces.
    std::unique_ptr<WindowPieces> pieces_;
    bool collecting_ = false;
    QRegion painted_;
};

} // namespace qorv::platform
