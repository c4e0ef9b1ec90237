// Correcting a selection with handles, drags and keys, and what the dimmed
// screen shows besides the selection: magnifier, size readout, handles.
#include "capture/capture.h"
#include "capture/overlay_drawing.h"

#include "picker/magnifier_maths.h"
#include "picker/placement.h"
#include "picker/pointer_keys.h"
#include "platform/clipboard.h"
#include "platform/screen.h"
#include "shared/values.h"
#include "widgets/canvas.h"
#include "widgets/window.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QLabel>

#include <cmath>

namespace qorv {
namespace {

// `位置`: the pointer, where the caller has just read it.
void 更新放大镜(截图环境 &e, bool 显示, std::optional<QPoint> 位置 = std::nullopt)
{
    platform::Canvas *m = e.截屏.画板_放大镜;
    platform::Canvas *frozen = e.全屏.画板_全屏画板;
    if (!m)
        return;
    if (!显示 || !frozen) {
        m->hide();
        return;
    }
    const QPoint 指针 = 窗口中的指针(e, 位置);
    // Read from the frozen picture, never from the screen: a few thousand
    // pixels per move, whatever the desktop's size.
    QImage 图 = 放大镜图(frozen->content(), 指针, e.屏幕.desktop().topLeft());
    QRect 区域 = 指针所在监视器(窗口中的监视器(e), 指针).intersected(冻结桌面(e));
    if (区域.isEmpty())
        区域 = 冻结桌面(e);
    m->setPixelGeometry(QRect(放大镜位置(指针, 图.size(), 区域), 图.size()));
    m->drawPicture(图, 0, 0);
    m->show();
}

// The readout beside `区域`: the selection, or what a click would take.
void 更新尺寸(截图环境 &e, std::optional<QRect> 区域)
{
    QLabel *label = e.截屏.标签_尺寸;
    if (!label)
        return;
    if (!区域) {
        label->hide();
        return;
    }
    const QRect 选区 = *区域;
    const QString text = 尺寸文本(选区.size());
    if (label->text() != text) {
        label->setText(text);
        label->adjustSize();
    }
    // The label lives in logical units; its place is worked out in device
    // pixels like everything else on the dimmed screen.
    const double s = 截屏缩放(e);
    const QSize 设备大小(int(std::ceil(label->width() * s)), int(std::ceil(label->height() * s)));
    const QPoint at = 尺寸标签位置(选区, 设备大小, 冻结桌面(e), 手柄边长(s) / 2 + 2);
    label->move(int(std::floor(at.x() / s)), int(std::floor(at.y() / s)));
    label->show();
}

void 更新手柄(截图环境 &e, bool 显示)
{
    const int 边长 = 手柄边长(截屏缩放(e));
    const QRect 选区 = 显示 ? e.截屏.画板_截屏->pixelGeometry() : QRect();
    const auto 位置 = 手柄矩形(选区, 边长);
    for (size_t i = 0; i < e.截屏.手柄.size(); ++i) {
        platform::Canvas *h = e.截屏.手柄[i];
        if (!h)
            continue;
        if (!显示) {
            h->hide();
            continue;
        }
        const bool 新大小 = h->pixelGeometry().size() != 位置[i].矩形.size();
        h->setPixelGeometry(位置[i].矩形);
        if (新大小)
            h->drawPicture(手柄图(边长), 0, 0);
        h->show();
    }
}

void 更新光标(截图环境 &e)
{
    platform::Window *w = e.截屏.窗口_截屏;
    if (!w)
        return;
    选区部位 部位 = 选区部位::无;
    if (e.调整)
        部位 = e.调整->部位();
    else if (有选区(e))
        部位 = 选区命中(e.截屏.画板_截屏->pixelGeometry(), 窗口中的指针(e), 手柄边长(截屏缩放(e)));
    Qt::CursorShape shape = 部位光标(部位);
    // Inside the selection a tool in hand draws instead of moving it.
    if (部位 == 选区部位::内部 && e.标注.工具)
        shape = *e.标注.工具 == 选择工具 ? Qt::ArrowCursor
              : *e.标注.工具 == int(marks::Kind::Text) ? Qt::IBeamCursor : Qt::CrossCursor;
    if (w->cursor().shape() != shape)
        w->setCursor(shape);
}

void 应用调整(截图环境 &e, std::optional<QPoint> 位置 = std::nullopt)
{
    if (!e.调整 || !e.截屏.画板_截屏)
        return;
    const QRect 新 = e.调整->到(窗口中的指针(e, 位置), 冻结桌面(e));
    if (新 == e.截屏.画板_截屏->pixelGeometry())
        return;
    e.截屏.画板_截屏->setPixelGeometry(新);
    刷新选区(e);
    更新叠加层(e);
}

// The pointer one step further, kept on the frozen desktop.
void 移动指针(截图环境 &e, QPoint 步)
{
    const QRect d = 冻结桌面(e);
    const QPoint p = 窗口中的指针(e) + 步;
    e.屏幕.movePointer(QPoint(qBound(d.left(), p.x(), d.right()), qBound(d.top(), p.y(), d.bottom()))
                      + e.屏幕.desktop().topLeft());
}

void 复制指针颜色(截图环境 &e)
{
    platform::Canvas *frozen = e.全屏.画板_全屏画板;
    if (!frozen || !e.剪贴板)
        return;
    const QPoint p = 窗口中的指针(e);
    if (frozen->content().valid(p))
        e.剪贴板->setText(网页颜色文本(颜色(frozen->content().pixel(p))));
}

} // namespace

QRect 冻结桌面(const 截图环境 &e)
{
    if (platform::Canvas *frozen = e.全屏.画板_全屏画板)
        return frozen->pixelGeometry();
    return QRect(QPoint(0, 0), e.屏幕.size());
}

double 截屏缩放(const 截图环境 &e)
{
    return e.截屏.窗口_截屏 ? e.截屏.窗口_截屏->pixelScale() : 1.0;
}

std::vector<QRect> 窗口中的监视器(const 截图环境 &e)
{
    std::vector<QRect> all = e.屏幕.monitors();
    const QPoint corner = e.屏幕.desktop().topLeft();
    for (QRect &m : all)
        m.translate(-corner);
    return all;
}

bool 有选区(const 截图环境 &e)
{
    return e.值.已截取 && e.截屏.画板_截屏 && e.截屏.画板_截屏->isVisible();
}

void 更新叠加层(截图环境 &e)
{
    if (!e.截屏.窗口_截屏 || !e.截屏.画板_截屏 || !e.截屏.窗口_截屏->isVisible())
        return;
    const bool 选中 = 有选区(e);
    const bool 拖动 = e.值.拖动中 && e.截屏.画板_截屏->isVisible();
    const bool 点选 = !e.值.拖动中 && !e.值.已截取 && !e.调整;
    // Asked of the server once for both.
    const std::optional<QPoint> 指针 = 点选 ? std::optional(窗口中的指针(e)) : std::nullopt;
    更新放大镜(e, 点选, 指针);
    if (点选)
        跟随指针点选(e, 指针);
    更新窗口框(e, 点选);
    更新尺寸(e, 选中 || 拖动 ? std::optional(e.截屏.画板_截屏->pixelGeometry()) : 点选 ? 点选区域(e) : std::nullopt);
    更新手柄(e, 选中);
    // Hidden while the selection is dragged, moved or resized.
    更新工具栏(e, 选中 && !e.调整);
    更新光标(e);
}

void 选区左键按下(截图环境 &e, QPoint 指针)
{
    if (!有选区(e) || e.调整 || 标注左键按下(e, 指针))
        return;
    const QRect 选区 = e.截屏.画板_截屏->pixelGeometry();
    const 选区部位 部位 = 选区命中(选区, 指针, 手柄边长(截屏缩放(e)));
    if (部位 == 选区部位::无)
        return;
    e.调整.emplace(部位, 指针, 选区);
    更新光标(e);
}

void 窗口_截屏调整移动(截图环境 &e)
{
    QPointer<platform::Window> w = e.截屏.窗口_截屏;
    // As with the rubber band: whatever queued up behind this move first.
    QCoreApplication::processEvents();
    if (!w || w->isBeingDestroyed() || !e.调整)
        return;
    // From the first move on, moves and the release come to the window
    // wherever the pointer goes. Not at the press: the second press of a
    // double-click must reach the selection, which saves it.
    if (QWidget::mouseGrabber() != w)
        w->grabMouse();
    应用调整(e);
}

bool 窗口_截屏调整放开(截图环境 &e, std::optional<QPoint> 位置)
{
    if (!e.调整)
        return false;
    应用调整(e, 位置);
    e.调整.reset();
    if (platform::Window *w = e.截屏.窗口_截屏)
        w->releaseMouse();
    // The bar comes back beside the selection where it now stands.
    更新叠加层(e);
    return true;
}

void 窗口_截屏空闲移动(截图环境 &e)
{
    if (!e.值.已截取) {
        // The outline and its size only when what lies under the pointer
        // changed; the magnifier at every move. The pointer is asked of the
        // server once a move.
        const QPoint 指针 = 窗口中的指针(e);
        if (跟随指针点选(e, 指针))
            更新叠加层(e);
        else
            更新放大镜(e, true, 指针);
    } else
        更新光标(e);
}

void 设置选区(截图环境 &e, const QRect &选区)
{
    platform::Canvas *c = e.截屏.画板_截屏;
    if (!c)
        return;
    c->setPixelGeometry(移入桌面(选区, 冻结桌面(e)));
    c->show();
    e.值.拖动中 = false;
    e.值.已截取 = true;
    刷新选区(e);
    更新叠加层(e);
}

bool 窗口_截屏按键(截图环境 &e, int 键, Qt::KeyboardModifiers 修饰)
{
    // Typing goes to the text being typed, Esc and the mark-up keys to the
    // marks, before any key of the selection's.
    if (e.标注.文字框 || 标注按键(e, 键, 修饰))
        return e.标注.文字框 ? 标注按键(e, 键, 修饰) : true;
    const Qt::KeyboardModifiers m = 修饰 & ~Qt::KeypadModifier;
    const bool 闲 = !e.值.拖动中 && !e.调整;
    if (键 == Qt::Key_S && m == Qt::ControlModifier) {
        if (闲 && 有选区(e))
            画板_截屏双击(e);
        return true;
    }
    // Ctrl+C among the window's own keys rather than as a shortcut: a
    // window shown on several monitors gets its keys from its pieces, where
    // the shortcuts of the window itself do not apply.
    if (QKeySequence::keyBindings(QKeySequence::Copy).contains(QKeySequence(QKeyCombination(m, Qt::Key(键))))) {
        窗口_截屏复制(e);
        return true;
    }
    // Enter saves as a double-click does.
    if ((键 == Qt::Key_Return || 键 == Qt::Key_Enter) && m == Qt::NoModifier && 有选区(e)) {
        if (闲)
            画板_截屏双击(e);
        return true;
    }
    // Before the press: the window beneath the one outlined, then the
    // monitor; Shift+Tab back up.
    if (键 == Qt::Key_Tab || 键 == Qt::Key_Backtab)
        return 换点选层(e, 键 == Qt::Key_Backtab || (m & Qt::ShiftModifier) ? -1 : 1, true);
    if (键 == Qt::Key_C && m == Qt::NoModifier) {
        复制指针颜色(e);
        return true;
    }
    if (键 == Qt::Key_A && m == Qt::ControlModifier) {
        if (闲)
            设置选区(e, 全选(e.截屏.画板_截屏->pixelGeometry(), 有选区(e), 窗口中的监视器(e), 窗口中的指针(e), 冻结桌面(e)));
        return true;
    }
    if (键 == Qt::Key_O && m == (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (闲 && 有选区(e))
            识别选区文字(e);
        return true;
    }
    if (键 == Qt::Key_T && m == Qt::ControlModifier) {
        if (闲 && 有选区(e))
            窗口_截屏钉住(e);
        return true;
    }
    if (有选区(e)) {
        if (const auto 新 = 按键调整选区(e.截屏.画板_截屏->pixelGeometry(), 键, m, 冻结桌面(e))) {
            if (闲)
                设置选区(e, *新);
            return true;
        }
        return false;
    }
    // No selection yet, or one being dragged: the keys move the pointer,
    // and the rubber band follows it.
    if (!e.值.已截取) {
        if (const auto 步 = 指针按键步长(键, m)) {
            移动指针(e, *步);
            return true;
        }
    }
    return false;
}

} // namespace qorv
