// Reading the text in a selection: its frozen pixels, without the marks, go
// to the reader on a worker thread while the capture waits with the busy
// cursor; the text goes to the clipboard and into a window of its own.
#include "capture/capture.h"

#include "capture/markup_toolbar.h"
#include "capture/text_result.h"
#include "ocr/reader.h"
#include "platform/clipboard.h"
#include "platform/screen.h"
#include "shared/values.h"
#include "widgets/canvas.h"
#include "widgets/dialogs.h"
#include "widgets/window.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace qorv {
namespace {

struct 识别任务 {
    std::atomic<bool> cancelled{false};
    ocr::识别结果 result;
};

// While the reading runs, the pointer's and the keys' input aimed at the
// program is dropped (nothing else may start meanwhile), except Esc, which
// gives up on it.
class 等待识别 final : public QObject
{
public:
    explicit 等待识别(QEventLoop &loop)
        : loop_(loop)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        qApp->installEventFilter(this);
    }
    ~等待识别() override
    {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    }
    bool escaped = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
                escaped = true;
                loop_.quit();
            }
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        default:
            return false;
        }
    }

private:
    QEventLoop &loop_;
};

enum class 结局 { 读完, 取消, 超时 };

// Runs the reading on a worker and serves the interface until it is done,
// Esc is pressed or the time is up. A reading given up on finishes on its
// own (told to stop) and its answer is dropped.
结局 读(截图环境 &e, const QImage &图, double 缩放, std::shared_ptr<识别任务> task)
{
    QEventLoop loop;
    // The reader, too, stays as long as the worker needs it.
    QThread *worker = QThread::create([reader = e.文字识别, 图, 缩放, task] {
        task->result = reader->read(图, 缩放, task->cancelled);
    });
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    等待识别 waiting(loop);
    worker->start();
    limit.start(e.识别时限毫秒);
    loop.exec();
    if (worker->isFinished() || (!waiting.escaped && !timedOut))
        return 结局::读完;
    task->cancelled = true;
    e.放弃的识别.留下(worker);
    return waiting.escaped ? 结局::取消 : 结局::超时;
}

void 显示结果(截图环境 &e, const QString &文字, const QRect &选区)
{
    auto *window = new TextResult(文字);
    截图环境 *p = &e;
    QObject::connect(window, &TextResult::copyClicked, window, [p, window] {
        if (p->剪贴板)
            p->剪贴板->setText(window->text());
    });
    window->placeBeside(选区);
    window->show();
    window->activateWindow();
    window->raise();
}

} // namespace

void 准备文字识别(截图环境 &e)
{
    if (!e.文字识别)
        return;
    const QString why = e.文字识别->unavailable();
    if (MarkupBar *bar = e.截屏.工具栏)
        bar->setReadText(why);
    if (why.isEmpty())
        e.文字识别->warmUp();
}

void 识别选区文字(截图环境 &e)
{
    platform::Canvas *selection = e.截屏.画板_截屏;
    platform::Canvas *frozen = e.全屏.画板_全屏画板;
    if (e.识别中 || !有选区(e) || !selection || !frozen || !e.文字识别)
        return;
    QPointer<platform::Window> w = e.截屏.窗口_截屏;
    const QString why = e.文字识别->unavailable();
    if (!why.isEmpty()) {
        e.消息框.show(w, QString::fromUtf8("识别文字不可用：%1").arg(why));
        return;
    }
    // The text under the marks counts: the frozen pixels, not the marked ones.
    const QRect 选区 = selection->pixelGeometry();
    const QImage 图 = frozen->content().copy(选区);
    e.识别中 = true;
    auto task = std::make_shared<识别任务>();
    const 结局 end = 读(e, 图, 截屏缩放(e), task);
    e.识别中 = false;
    if (!w || w->isBeingDestroyed())
        return;
    if (end == 结局::取消)
        return;
    // Past the time limit the person is told, and the capture stays as it was.
    if (end == 结局::超时) {
        e.消息框.show(w, QString::fromUtf8("文字识别超过 30 秒仍未完成，已放弃。请缩小选区后再试。"));
        return;
    }
    const ocr::识别结果 &r = task->result;
    if (r.状态 == ocr::识别结果::状态::失败) {
        e.消息框.show(w, QString::fromUtf8("文字识别失败：%1").arg(r.错误));
        准备文字识别(e);
        return;
    }
    if (r.状态 == ocr::识别结果::状态::取消)
        return;
    if (!r.文字.isEmpty() && e.剪贴板)
        e.剪贴板->setText(r.文字);
    // Beside where the selection lay on the screen, once the capture is gone.
    const QRect 屏上 = 选区.translated(e.屏幕.desktop().topLeft());
    结束截图(e);
    显示结果(e, r.文字, 屏上);
}

} // namespace qorv
