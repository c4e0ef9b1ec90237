// Marking up a made selection: choosing tools and styles, drawing and
// editing marks with the pointer and the keys, undo and redo.
#include "capture/markup.h"

#include "capture/capture.h"
#include "capture/mark_render.h"
#include "capture/overlay_drawing.h"

#include "widgets/canvas.h"
#include "widgets/window.h"
#include "shared/values.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>

#include <cmath>

namespace qorv {
namespace {

using marks::Kind;

bool 画图工具(std::optional<int> t)
{
    return t && *t != 选择工具;
}

// The list as the screen shows it: the text being typed is shown by its
// editor instead, the mark being drawn lies on top.
std::vector<marks::Mark> 显示的标注(const 截图环境 &e)
{
    std::vector<marks::Mark> list = e.标注.板.marks;
    if (e.标注.编辑中 && e.标注.编辑中->id != 0)
        std::erase_if(list, [&](const marks::Mark &m) { return m.id == e.标注.编辑中->id; });
    if (e.标注.手中)
        if (auto p = e.标注.手中->preview())
            list.push_back(*p);
    return list;
}

const marks::Mark *手持标注(const 截图环境 &e)
{
    if (e.标注.工具 != 选择工具 || !e.标注.板.selected)
        return nullptr;
    return marks::find(e.标注.板.marks, *e.标注.板.selected);
}

// What changes with every move: the mark being drawn, the held mark with its
// outline and handles.
QRect 动态区(const 截图环境 &e)
{
    QRect area;
    if (e.标注.手中)
        if (auto p = e.标注.手中->preview())
            area |= marks::bounds(*p);
    if (const marks::Mark *held = 手持标注(e)) {
        const int h = 手柄边长(截屏缩放(e));
        area |= marks::bounds(*held).adjusted(-h, -h, h, h);
    }
    return area;
}

void 画手柄(截图环境 &e, QPainter &p)
{
    const marks::Mark *held = 手持标注(e);
    if (!held)
        return;
    const int h = 手柄边长(截屏缩放(e));
    const QRect outline = marks::bounds(*held).adjusted(-1, -1, 0, 0);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(0x1E, 0x6F, 0xD9), 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(outline);
    const QImage square = 手柄图(h);
    for (const marks::Handle &handle : marks::handles(*held))
        p.drawImage(handle.at - QPoint(h / 2, h / 2), square);
}

// After a change of the list: draws what changed, what the last drawing of
// the moving parts covered and what they cover now, and updates the bar.
void 重画(截图环境 &e, const std::vector<marks::Mark> &之前)
{
    const QRect area = marks::changedArea(之前, e.标注.板.marks) | e.标注.动态区 | 动态区(e);
    if (!area.isEmpty())
        画标注(e, area);
    if (MarkupBar *bar = e.截屏.工具栏)
        bar->showUndo(e.标注.板.history.canUndo(), e.标注.板.history.canRedo());
}

int 样式序号(const marks::Style &s, Kind kind)
{
    const int *table = kind == Kind::Text ? marks::fontSizes : marks::widths;
    const int value = kind == Kind::Text ? s.fontSize : s.width;
    for (int i = 0; i < 3; ++i)
        if (table[i] == value)
            return i;
    return 1;
}

int 颜色序号(const QColor &c)
{
    for (int i = 0; i < 8; ++i)
        if (marks::palette[i] == c)
            return i;
    return -1;
}

// The style the bar shows and a change applies to: the held mark's with the
// select tool, else the tool's own.
marks::Style *当前样式(截图环境 &e, Kind *kind)
{
    if (!e.标注.工具)
        return nullptr;
    if (*e.标注.工具 == 选择工具) {
        marks::Mark *held = e.标注.板.selected ? marks::find(e.标注.板.marks, *e.标注.板.selected) : nullptr;
        if (!held)
            return nullptr;
        *kind = held->kind;
        return &held->style;
    }
    *kind = Kind(*e.标注.工具);
    return &e.标注.样式[size_t(*e.标注.工具)];
}

void 显示工具栏状态(截图环境 &e)
{
    MarkupBar *bar = e.截屏.工具栏;
    if (!bar)
        return;
    Kind kind = Kind::Rectangle;
    const marks::Style *s = 当前样式(e, &kind);
    const marks::Style shown = s ? *s : marks::Style{};
    bar->showTool(e.标注.工具, 颜色序号(shown.colour), 样式序号(shown, kind), shown.filled);
    bar->showUndo(e.标注.板.history.canUndo(), e.标注.板.history.canRedo());
    更新工具栏(e, true);
}

// The tool object for the tool in hand, made anew when the tool or its
// style changes (a drawing tool draws in the style it was made with).
void 准备工具(截图环境 &e)
{
    e.标注.手中.reset();
    if (e.标注.工具 == 选择工具)
        e.标注.手中 = marks::selectTool(手柄边长(截屏缩放(e)));
    else if (画图工具(e.标注.工具) && *e.标注.工具 != int(Kind::Text))
        e.标注.手中 = marks::drawingTool(Kind(*e.标注.工具), e.标注.样式[size_t(*e.标注.工具)], 截屏缩放(e));
}

// A change of style: to the tool for its next marks, or to the held mark as
// one undo step.
void 改样式(截图环境 &e, const std::function<void(marks::Style &, Kind)> &change)
{
    Kind kind = Kind::Rectangle;
    marks::Style *s = 当前样式(e, &kind);
    if (!s)
        return;
    if (e.标注.工具 == 选择工具) {
        marks::Style next = *s;
        change(next, kind);
        const std::vector<marks::Mark> before = e.标注.板.marks;
        marks::restyleSelected(e.标注.板, next);
        // The tool of that kind draws in the new style from now on as well.
        e.标注.样式[size_t(kind)] = next;
        重画(e, before);
    } else {
        change(*s, kind);
        if (e.标注.编辑中)
            文字样式(e, *s);
        else if (!e.标注.手中 || !e.标注.手中->dragging())
            准备工具(e);
    }
    显示工具栏状态(e);
}

QPoint 指针(const 截图环境 &e)
{
    return 窗口中的指针(e);
}

// The editor's place: the text's corner on the window's logical grid, so
// that the editor and the rendered text stand on the same pixels.
QPoint 文字位置(const 截图环境 &e, QPoint at)
{
    const double s = 截屏缩放(e);
    return QPoint(int(std::floor(at.x() / s) * s), int(std::floor(at.y() / s) * s));
}

} // namespace

void 标注开始(截图环境 &e)
{
    e.标注.板 = marks::Board{};
    e.标注.工具.reset();
    e.标注.手中.reset();
    e.标注.编辑中.reset();
    e.标注.动态区 = QRect();
}

void 画标注(截图环境 &e, QRect 区域)
{
    platform::Canvas *selection = e.截屏.画板_截屏;
    platform::Canvas *frozen = e.全屏.画板_全屏画板;
    if (!selection || !frozen)
        return;
    const QRect 选区 = selection->pixelGeometry();
    区域 = 区域.isEmpty() ? 选区 : 区域.intersected(选区);
    e.标注.动态区 = 动态区(e);
    if (区域.isEmpty())
        return;
    const std::vector<marks::Mark> list = 显示的标注(e);
    QImage &content = selection->content();
    marks::render(content, 选区.topLeft(), 区域, 选区, frozen->content(), list);
    if (手持标注(e)) {
        QPainter p(&content);
        p.translate(-选区.topLeft());
        p.setClipRect(区域);
        画手柄(e, p);
    }
    // In the canvas's logical units, a pixel more each side for the rounding.
    const double s = 截屏缩放(e);
    const QRect local = 区域.translated(-选区.topLeft());
    const QPoint offset = selection->pixelGeometry().topLeft() - QPoint(int(std::floor(selection->x() * s)), int(std::floor(selection->y() * s)));
    const QRect logical(QPoint(int(std::floor((local.left() + offset.x()) / s)) - 1, int(std::floor((local.top() + offset.y()) / s)) - 1),
                        QPoint(int(std::ceil((local.right() + 1 + offset.x()) / s)) + 1, int(std::ceil((local.bottom() + 1 + offset.y()) / s)) + 1));
    selection->update(logical);
}

bool 标注左键按下(截图环境 &e, QPoint at)
{
    if (e.标注.文字框) {
        // A click beside the text being typed finishes it.
        标注按键(e, Qt::Key_Return, Qt::ControlModifier);
        return true;
    }
    if (!e.标注.工具 || !e.截屏.画板_截屏 || !e.值.已截取)
        return false;
    const QRect 选区 = e.截屏.画板_截屏->pixelGeometry();
    // The selection's handles stay its own: a press on one resizes it.
    if (选区命中(选区, at, 手柄边长(截屏缩放(e))) != 选区部位::内部)
        return false;
    if (*e.标注.工具 == int(Kind::Text)) {
        开始文字(e, marks::Mark{0, Kind::Text, e.标注.样式[size_t(Kind::Text)], 截屏缩放(e), 文字位置(e, at), {}, {}, {}});
        return true;
    }
    const std::vector<marks::Mark> before = e.标注.板.marks;
    e.标注.手中->press(e.标注.板, at, QGuiApplication::keyboardModifiers());
    重画(e, before);
    显示工具栏状态(e);
    return true;
}

bool 标注移动(截图环境 &e)
{
    if (!e.标注.手中 || !e.标注.手中->dragging())
        return false;
    QPointer<platform::Window> w = e.截屏.窗口_截屏;
    // As with the rubber band: whatever queued up behind this move first.
    QCoreApplication::processEvents();
    if (!w || w->isBeingDestroyed() || !e.标注.手中 || !e.标注.手中->dragging())
        return true;
    if (QWidget::mouseGrabber() != w)
        w->grabMouse();
    const std::vector<marks::Mark> before = e.标注.板.marks;
    e.标注.手中->move(e.标注.板, 指针(e), QGuiApplication::keyboardModifiers());
    重画(e, before);
    return true;
}

bool 标注放开(截图环境 &e, QPoint at)
{
    if (!e.标注.手中 || !e.标注.手中->dragging())
        return false;
    const std::vector<marks::Mark> before = e.标注.板.marks;
    e.标注.手中->release(e.标注.板, at, QGuiApplication::keyboardModifiers());
    if (platform::Window *w = e.截屏.窗口_截屏)
        w->releaseMouse();
    重画(e, before);
    显示工具栏状态(e);
    return true;
}

void 选择标注工具(截图环境 &e, int 工具)
{
    if (!e.值.已截取 || e.值.拖动中 || e.调整)
        return;
    结束文字(e);
    const std::vector<marks::Mark> before = e.标注.板.marks;
    if (e.标注.手中)
        e.标注.手中->cancel(e.标注.板);
    e.标注.工具 = e.标注.工具 == 工具 ? std::nullopt : std::optional<int>(工具);
    准备工具(e);
    if (e.标注.工具 != 选择工具)
        e.标注.板.selected.reset();
    重画(e, before);
    显示工具栏状态(e);
}

void 选择标注颜色(截图环境 &e, int 颜色)
{
    if (颜色 >= 0 && 颜色 < 8)
        改样式(e, [颜色](marks::Style &s, Kind) { s.colour = marks::palette[颜色]; });
}

void 选择标注粗细(截图环境 &e, int 粗细)
{
    粗细 = qBound(0, 粗细, 2);
    改样式(e, [粗细](marks::Style &s, Kind kind) {
        if (kind == Kind::Text)
            s.fontSize = marks::fontSizes[粗细];
        else
            s.width = marks::widths[粗细];
    });
}

void 切换标注填充(截图环境 &e)
{
    改样式(e, [](marks::Style &s, Kind kind) {
        if (kind == Kind::Rectangle || kind == Kind::Ellipse)
            s.filled = !s.filled;
    });
}

void 标注滚轮(截图环境 &e, int 格)
{
    Kind kind = Kind::Rectangle;
    const marks::Style *s = 当前样式(e, &kind);
    if (s && 格 != 0)
        选择标注粗细(e, 样式序号(*s, kind) + (格 > 0 ? 1 : -1));
}

namespace {

// Applies one side of a step: the list, and for a step that took the
// selection with it, the selection too.
void 应用(截图环境 &e, const std::vector<marks::Mark> &list, std::optional<QRect> 选区)
{
    const std::vector<marks::Mark> before = e.标注.板.marks;
    e.标注.板.marks = list;
    e.标注.板.selected.reset();
    if (选区) {
        设置选区(e, *选区);
        return;
    }
    重画(e, before);
}

} // namespace

void 撤销标注(截图环境 &e)
{
    if (e.值.拖动中 || e.调整 || (e.标注.手中 && e.标注.手中->dragging()))
        return;
    结束文字(e);
    if (const marks::Step *step = e.标注.板.history.undo())
        应用(e, step->before, step->selectionBefore);
    显示工具栏状态(e);
}

void 重做标注(截图环境 &e)
{
    if (e.值.拖动中 || e.调整 || (e.标注.手中 && e.标注.手中->dragging()))
        return;
    结束文字(e);
    const marks::Step *step = e.标注.板.history.redo();
    if (!step)
        return;
    if (step->selectionBefore) {
        // The reset once more, without a step of its own.
        e.标注.板.marks = step->after;
        e.标注.板.selected.reset();
        e.标注.工具.reset();
        准备工具(e);
        marks::History keep = std::move(e.标注.板.history);
        e.标注.板.history = marks::History{};
        重置选区(e);
        e.标注.板.history = std::move(keep);
        return;
    }
    应用(e, step->after, std::nullopt);
    显示工具栏状态(e);
}

void 记录重置(截图环境 &e)
{
    结束文字(e);
    if (e.标注.手中)
        e.标注.手中->cancel(e.标注.板);
    const bool 有 = e.值.已截取 && e.截屏.画板_截屏 && e.截屏.画板_截屏->isVisible();
    if (有 || !e.标注.板.marks.empty()) {
        std::optional<QRect> 选区;
        if (有)
            选区 = e.截屏.画板_截屏->pixelGeometry();
        e.标注.板.history.record(marks::Step{e.标注.板.marks, {}, 选区});
    }
    e.标注.板.marks.clear();
    e.标注.板.selected.reset();
    e.标注.工具.reset();
    准备工具(e);
}

QImage 标注后的选区(截图环境 &e)
{
    结束文字(e);
    platform::Canvas *selection = e.截屏.画板_截屏;
    platform::Canvas *frozen = e.全屏.画板_全屏画板;
    if (!selection || !frozen || selection->pixelGeometry().isEmpty())
        return {};
    return marks::rendered(frozen->content(), selection->pixelGeometry(), e.标注.板.marks);
}

bool 标注双击(截图环境 &e, QPoint at)
{
    if (e.标注.工具 != 选择工具)
        return false;
    const std::optional<int> id = marks::markAt(e.标注.板.marks, at, 2);
    const marks::Mark *m = id ? marks::find(e.标注.板.marks, *id) : nullptr;
    if (!m || m->kind != Kind::Text)
        return false;
    // The first click of the double-click started a drag of the mark.
    if (e.标注.手中)
        e.标注.手中->cancel(e.标注.板);
    开始文字(e, *m);
    return true;
}

bool 标注按键(截图环境 &e, int 键, Qt::KeyboardModifiers 修饰)
{
    const Qt::KeyboardModifiers m = 修饰 & ~Qt::KeypadModifier;
    const bool ctrl = m == Qt::ControlModifier;
    if (e.标注.文字框) {
        // Enter is a new line; Ctrl+Enter and Esc finish; the rest is typing.
        if ((ctrl && (键 == Qt::Key_Return || 键 == Qt::Key_Enter)) || (键 == Qt::Key_Escape && m == Qt::NoModifier)) {
            结束文字(e);
            显示工具栏状态(e);
            return true;
        }
        return false;
    }
    if (键 == Qt::Key_Escape && m == Qt::NoModifier) {
        if (!e.标注.工具)
            return false;
        选择标注工具(e, *e.标注.工具);
        return true;
    }
    if (ctrl && 键 == Qt::Key_Z) {
        撤销标注(e);
        return true;
    }
    if ((m == (Qt::ControlModifier | Qt::ShiftModifier) && 键 == Qt::Key_Z) || (ctrl && 键 == Qt::Key_Y)) {
        重做标注(e);
        return true;
    }
    if (!e.值.已截取 || e.值.拖动中 || e.调整 || !e.截屏.画板_截屏 || !e.截屏.画板_截屏->isVisible())
        return false;
    if (e.标注.手中 && e.标注.手中->dragging())
        return true;
    if (m == Qt::NoModifier) {
        if (const auto tool = 按键对应工具(键)) {
            选择标注工具(e, *tool);
            return true;
        }
        if (键 >= Qt::Key_1 && 键 <= Qt::Key_8 && e.标注.工具) {
            选择标注颜色(e, 键 - Qt::Key_1);
            return true;
        }
        if ((键 == Qt::Key_BracketLeft || 键 == Qt::Key_BracketRight) && e.标注.工具) {
            标注滚轮(e, 键 == Qt::Key_BracketRight ? 1 : -1);
            return true;
        }
        if (键 == Qt::Key_F && e.标注.工具) {
            切换标注填充(e);
            return true;
        }
    }
    if (e.标注.手中) {
        const std::vector<marks::Mark> before = e.标注.板.marks;
        if (e.标注.手中->key(e.标注.板, 键, m)) {
            重画(e, before);
            显示工具栏状态(e);
            return true;
        }
    }
    return false;
}

void 更新工具栏(截图环境 &e, bool 显示)
{
    MarkupBar *bar = e.截屏.工具栏;
    if (!bar)
        return;
    if (!显示 || !e.截屏.画板_截屏) {
        bar->hide();
        return;
    }
    bar->adjustSize();
    const double s = 截屏缩放(e);
    const QSize 设备大小(int(std::ceil(bar->width() * s)), int(std::ceil(bar->height() * s)));
    const QRect at = 工具栏位置(e.截屏.画板_截屏->pixelGeometry(), 设备大小, 窗口中的监视器(e), 冻结桌面(e));
    bar->move(int(std::ceil(at.x() / s)), int(std::ceil(at.y() / s)));
    bar->raise();
    bar->show();
}

} // namespace qorv
