#include "capture/selection_edit.h"

#include "picker/placement.h"
#include "picker/pointer_keys.h"

#include <algorithm>

namespace qorv {
namespace {

// Extra pixels around a handle that still take it: a square of a few pixels
// is hard to hit exactly.
constexpr int 容差 = 2;

bool 含左(选区部位 p) { return p == 选区部位::左上 || p == 选区部位::左 || p == 选区部位::左下; }
bool 含右(选区部位 p) { return p == 选区部位::右上 || p == 选区部位::右 || p == 选区部位::右下; }
bool 含上(选区部位 p) { return p == 选区部位::左上 || p == 选区部位::上 || p == 选区部位::右上; }
bool 含下(选区部位 p) { return p == 选区部位::左下 || p == 选区部位::下 || p == 选区部位::右下; }

} // namespace

std::array<选区手柄, 8> 手柄矩形(const QRect &选区, int 边长)
{
    // Edges as pixel positions: the right and bottom handles sit on the last
    // column and row inside the selection.
    const int l = 选区.left(), t = 选区.top(), r = 选区.left() + 选区.width() - 1,
              b = 选区.top() + 选区.height() - 1;
    const int cx = l + (选区.width() - 1) / 2, cy = t + (选区.height() - 1) / 2;
    const auto 方 = [边长](int x, int y) { return QRect(x - 边长 / 2, y - 边长 / 2, 边长, 边长); };
    using enum 选区部位;
    return {{{左上, 方(l, t)}, {上, 方(cx, t)}, {右上, 方(r, t)}, {右, 方(r, cy)},
             {右下, 方(r, b)}, {下, 方(cx, b)}, {左下, 方(l, b)}, {左, 方(l, cy)}}};
}

选区部位 选区命中(const QRect &选区, QPoint 点, int 手柄边长)
{
    const auto 手柄 = 手柄矩形(选区, 手柄边长);
    // Corners before edges: on a small selection they overlap, and a corner
    // does what an edge does and more. The bottom-right corner first, which
    // grows a selection too small to hold its handles apart.
    for (int i : {4, 0, 2, 6, 3, 5, 7, 1}) {
        if (手柄[i].矩形.adjusted(-容差, -容差, 容差, 容差).contains(点))
            return 手柄[i].部位;
    }
    return 选区.contains(点) ? 选区部位::内部 : 选区部位::无;
}

QRect 移入桌面(QRect 选区, const QRect &桌面)
{
    选区.setWidth(std::min(选区.width(), 桌面.width()));
    选区.setHeight(std::min(选区.height(), 桌面.height()));
    const int x = std::clamp(选区.x(), 桌面.left(), 桌面.left() + 桌面.width() - 选区.width());
    const int y = std::clamp(选区.y(), 桌面.top(), 桌面.top() + 桌面.height() - 选区.height());
    选区.moveTo(x, y);
    return 选区;
}

选区拖动::选区拖动(选区部位 部位, QPoint 按下点, const QRect &原选区)
    : 部位_(部位)
    , 按下点_(按下点)
    , 原选区_(原选区)
{
}

QRect 选区拖动::到(QPoint 指针, const QRect &桌面) const
{
    const QPoint d = 指针 - 按下点_;
    if (部位_ == 选区部位::内部)
        return 移入桌面(原选区_.translated(d), 桌面);
    if (部位_ == 选区部位::无)
        return 原选区_;
    // Edges as exclusive coordinates: the selection covers [左, 右) x [上, 下).
    int 左 = 原选区_.left(), 上 = 原选区_.top();
    int 右 = 左 + 原选区_.width(), 下 = 上 + 原选区_.height();
    const int 桌右 = 桌面.left() + 桌面.width(), 桌下 = 桌面.top() + 桌面.height();
    if (含左(部位_))
        左 = std::clamp(左 + d.x(), 桌面.left(), 右 - 1);
    if (含右(部位_))
        右 = std::clamp(右 + d.x(), 左 + 1, 桌右);
    if (含上(部位_))
        上 = std::clamp(上 + d.y(), 桌面.top(), 下 - 1);
    if (含下(部位_))
        下 = std::clamp(下 + d.y(), 上 + 1, 桌下);
    return QRect(左, 上, 右 - 左, 下 - 上);
}

std::optional<QRect> 按键调整选区(const QRect &选区, int 键, Qt::KeyboardModifiers 修饰, const QRect &桌面)
{
    const auto 向 = 箭头方向(键);
    // Keypad arrows carry the keypad flag; they are arrows all the same.
    const Qt::KeyboardModifiers m = 修饰 & ~Qt::KeypadModifier;
    if (!向 || (m & ~(Qt::ShiftModifier | Qt::ControlModifier)))
        return std::nullopt;
    const QPoint 步 = *向 * ((m & Qt::ControlModifier) ? 10 : 1);
    if (!(m & Qt::ShiftModifier))
        return 移入桌面(选区.translated(步), 桌面);
    // The right and bottom edges move; the top-left corner stays put.
    const int 桌右 = 桌面.left() + 桌面.width(), 桌下 = 桌面.top() + 桌面.height();
    const int 宽 = std::clamp(选区.width() + 步.x(), 1, std::max(1, 桌右 - 选区.left()));
    const int 高 = std::clamp(选区.height() + 步.y(), 1, std::max(1, 桌下 - 选区.top()));
    return QRect(选区.topLeft(), QSize(宽, 高));
}

QRect 全选(const QRect &当前选区, bool 已有选区, const std::vector<QRect> &监视器, QPoint 指针, const QRect &桌面)
{
    QRect 这台 = 监视器.empty() ? 桌面 : 指针所在监视器(监视器, 指针).intersected(桌面);
    if (这台.isEmpty())
        这台 = 桌面;
    return 已有选区 && 当前选区 == 这台 ? 桌面 : 这台;
}

} // namespace qorv
