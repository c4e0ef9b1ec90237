#include "widgets/first_paint.h"

#include "widgets/window.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QExposeEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace qorv::platform {
namespace {

// The covered window's paint, a whole screen's worth, waits this long past
// the covering window's first exposure: the first moves of the pointer over
// the new window are not held up by it either. Past `latestMs` it paints
// whatever the covering one did.
constexpr int laterMs = 250;
constexpr int latestMs = 500;

class PaintAfter final : public QObject
{
public:
    PaintAfter(QWindow *covered, QWindow *covering)
        : QObject(covered)
        , covered_(covered)
        , covering_(covering)
    {
        covered->installEventFilter(this);
        covering->installEventFilter(this);
        QTimer::singleShot(latestMs, this, [this] { replay(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Expose)
            return false;
        // Qt has noted the window as exposed (or not) by now; only the
        // paint waits.
        if (watched == covered_ && !done_ && covered_->isExposed()) {
            held_ = true;
            return true;
        }
        if (watched == covering_ && covering_->isExposed()) {
            QTimer::singleShot(laterMs, this, [this] { replay(); });
            covering_->removeEventFilter(this);
        }
        return false;
    }

private:
    void replay()
    {
        if (done_)
            return;
        done_ = true;
        if (held_ && covered_ && covered_->isExposed()) {
            // The whole window, as its first exposure asks.
            QExposeEvent again(QRegion(QRect(QPoint(0, 0), covered_->size())));
            QCoreApplication::sendEvent(covered_, &again);
        }
        deleteLater();
    }

    QPointer<QWindow> covered_;
    QPointer<QWindow> covering_;
    bool held_ = false;
    bool done_ = false;
};

} // namespace

void paintAfter(Window &covered, Window &covering)
{
    covered.winId();
    covering.winId();
    if (covered.windowHandle() && covering.windowHandle())
        new PaintAfter(covered.windowHandle(), covering.windowHandle());
}

void preparePaintMemory(Window &window, QSize deviceSize)
{
    window.winId();
    QBackingStore *store = window.backingStore();
    if (!store || deviceSize.isEmpty())
        return;
    // The logical size the window will have (see Window::setDeviceGeometry()).
    const QSize size = (QSizeF(deviceSize) / window.pixelScale()).toSize();
    store->resize(size);
    const QRect all(QPoint(0, 0), size);
    store->beginPaint(all);
    if (QPaintDevice *device = store->paintDevice()) {
        QPainter p(device);
        p.fillRect(all, Qt::black);
    }
    store->endPaint();
}

} // namespace qorv::platform
