// The rubber band on the dimmed screen: press, drag, release.
#include "capture/capture.h"
#include "capture/selection_rect.h"
#include "capture/window_pick.h"

#include "platform/screen.h"
#include "shared/values.h"
#include "widgets/canvas.h"
#include "widgets/dialogs.h"
#include "widgets/window.h"

#include <QCoreApplication>

namespace qorv {
namespace {

// The selection canvas's geometry counts device pixels, the pixels of the
// frozen screen and of the pointer, so that it follows the pointer to the
// pixel at any scale factor.
void 设置(platform::Canvas *c, 选区设置 s)
{
    QRect g = c->pixelGeometry();
    switch (s.属性) {
    case 选区属性::左: g.moveLeft(s.值); break;
    case 选区属性::顶: g.moveTop(s.值); break;
    case 选区属性::宽: g.setWidth(s.值); break;
    case 选区属性::高: g.setHeight(s.值); break;
    }
    c->setPixelGeometry(g);
}

} // namespace

void 窗口_截屏左键按下(截图环境 &e, QPoint pos)
{
    // With a selection made, a press on a handle starts resizing it; on the
    // dimmed rest it still starts nothing.
    if (e.值.已截取) {
        选区左键按下(e, pos);
        return;
    }
    // What the click takes is what lies under the press, even where no
    // move came before it.
    跟随指针点选(e, pos);
    e.已拖开 = false;
    e.值.起点->x = pos.x();
    e.值.起点->y = pos.y();
    e.值.拖动中 = true;
    e.截屏.画板_截屏->show();
    更新叠加层(e);
}

void 窗口_截屏鼠标移动(截图环境 &e)
{
    if (标注移动(e))
        return;
    if (e.调整) {
        窗口_截屏调整移动(e);
        return;
    }
    if (!e.值.拖动中) {
        窗口_截屏空闲移动(e);
        return;
    }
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
    if (!是点击(起点, 指针))
        e.已拖开 = true;
    for (选区设置 s : 拖动选区(起点, 指针))
        设置(e.截屏.画板_截屏, s);
    刷新选区(e);
    更新叠加层(e);
}

void 窗口_截屏左键放开(截图环境 &e, QPoint pos)
{
    // A mark drawn, or a move or resize of a made selection, ends quietly:
    // the instructions were given when the selection was first made.
    if (标注放开(e, pos) || 窗口_截屏调整放开(e, pos))
        return;
    // The selection ends where the button came up, as a move there would
    // leave it. In order, the last move was there already; but on a busy
    // machine the last moves of a quick drag can still be waiting behind the
    // release (each move lets what queued up behind it run first), and none
    // of them changes the selection once the release has ended the drag.
    if (e.值.拖动中) {
        const QPoint 起点(e.值.起点->x, e.值.起点->y);
        // A click without a drag takes what was outlined at the press.
        if (const auto 整个 = !e.已拖开 && 是点击(起点, pos) ? 点选区域(e) : std::nullopt)
            e.截屏.画板_截屏->setPixelGeometry(*整个);
        else
            for (选区设置 s : 拖动选区(起点, pos))
                设置(e.截屏.画板_截屏, s);
    }
    e.值.拖动中 = false;
    e.值.已截取 = true;
    刷新选区(e);
    platform::Window *w = e.截屏.窗口_截屏;
    w->releaseMouse();
    更新叠加层(e);
    e.消息框.show(w, QString::fromUtf8("截图成功！双击图片保存,右键单击重新截图,ESC键退出截屏状态！"));
}

QPoint 取拖动位置(截图环境 &e)
{
    platform::Window *w = e.截屏.窗口_截屏;
    if (QWidget::mouseGrabber() != w)
        w->grabMouse();
    return 窗口中的指针(e);
}

QPoint 窗口中的指针(const 截图环境 &e)
{
    return e.屏幕.pointer() - e.屏幕.desktop().topLeft();
}

QPoint 窗口中的指针(const 截图环境 &e, std::optional<QPoint> 已读)
{
    // Not value_or(): its argument, the round trip, would be made anyway.
    return 已读 ? *已读 : 窗口中的指针(e);
}

void 刷新选区(截图环境 &e)
{
    platform::Canvas *selection = e.截屏.画板_截屏;
    platform::Canvas *frozen = e.全屏.画板_全屏画板;
    if (!selection || !frozen)
        return;
    // From the frozen content, never from the screen, which the overlay dims.
    frozen->copyTo(*selection, selection->pixelGeometry());
    // The marks lie over it; those outside the selection are clipped, not lost.
    if (!e.标注.板.marks.empty())
        画标注(e);
}

} // namespace qorv
