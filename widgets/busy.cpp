/*
 * Swallows mouse, key, wheel and shortcut events through an application-wide filter while a nested
 * event loop waits for the worker thread to finish.
 */
#include "widgets/busy.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>

namespace qorv::platform {

BusyScope::BusyScope(QWidget *window)
    : window_(window)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
}

BusyScope::~BusyScope()
{
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
}

bool BusyScope::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
        break;
    default:
        return false;
    }
    auto *w = qobject_cast<QWidget *>(watched);
    // isAncestorOf stops at window boundaries, so a separate dialog still gets its input. If the
    // window is destroyed meanwhile, window_ turns null and nothing is dropped.
    return w && window_ && (w == window_ || window_->isAncestorOf(w));
}

void runWhileBusy(QWidget *window, const std::function<void()> &work)
{
    BusyScope busy(window);
    QEventLoop loop;
    QThread *worker = QThread::create(work);
    // Queued, so a worker that finishes before exec() starts still ends the loop.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;
}

} // namespace qorv::platform
