// The rubber band on the dimmed screen: press, drag, release.
#include "capture/capture.h"
#include "capture/selection_rect.h"

#include "platform/canvas.h"
#include "platform/dialogs.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "shared/values.h"

#include <QCoreApplication>

namespace qorv {
namespace {

void 设置(QWidget *w, 选区设置 s)
{
    switch (s.属性) {
    case 选区属性::左: w->move(s.值, w->y()); break;
    case 选区属性::顶: w->move(w->x(), s.值); break;
    case 选区属性::宽: w->resize(s.值, w->height()); break;
    case 选区属性::高: w->resize(w->width(), s.值); break;
    }
}

} // namespace

void 窗口_截屏左键按下(截图环境 &e, QPoint pos)
{
    if (e.值.已截取)
        return;
    e.值.起点->x = pos.x();
    e.值.起点->y = pos.y();
    e.值.拖动中 = true;
    e.截屏.画板_截屏->show();
}

void 窗口_截屏鼠标移动(截图环境 &e)
{
    if (!e.值.拖动中)
        return;
    QPointer<platform::Window> w = e.截屏.窗口_截屏;
    // Let whatever queued up behind this move run first: more moves, the
    // release, a right press, Esc.
    QCoreApplication::processEvents();
    if (!w || w->isBeingDestroyed())
        return;
    // A release or right press handled just now has ended the drag. It wins:
    // this move neither takes the pointer again nor changes the selection the
    // release completed.
    if (!e.值.拖动中)
        return;
    const QPoint 指针 = 取拖动位置(e);
    const QPoint 起点(e.值.起点->x, e.值.起点->y);
    for (选区设置 s : 拖动选区(起点, 指针))
        设置(e.截屏.画板_截屏, s);
    刷新选区(e);
}

void 窗口_截屏左键放开(截图环境 &e)
{
    e.值.拖动中 = false;
    e.值.已截取 = true;
    刷新选区(e);
    platform::Window *w = e.截屏.窗口_截屏;
    w->releaseMouse();
    e.消息框.show(w, QString::fromUtf8("截图成功！双击图片保存,右键单击重新截图,ESC键退出截屏状态！"));
}

QPoint 取拖动位置(截图环境 &e)
{
    platform::Window *w = e.截屏.窗口_截屏;
    if (QWidget::mouseGrabber() != w)
        w->grabMouse();
    return e.屏幕.pointer();
}

void 刷新选区(截图环境 &e)
{
    platform::Canvas *selection = e.截屏.画板_截屏;
    platform::Canvas *frozen = e.全屏.画板_全屏画板;
    if (!selection || !frozen)
        return;
    // From the frozen content, never from the screen, which the overlay dims.
    frozen->copyTo(*selection, selection->geometry());
}

} // namespace qorv
