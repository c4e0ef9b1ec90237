#pragma once
// Correcting a selection once it exists: its eight handles, dragging a handle
// or the inside, the keys that nudge and resize it, Ctrl+A. Everything here
// works on rectangles in the frozen desktop's device pixels and knows nothing
// of the windows that show them, so that any window covering any part of the
// desktop can host the same editing.
#include <QPoint>
#include <QRect>

#include <array>
#include <optional>
#include <vector>

namespace qorv {

// Which part of the selection a point is over.
enum class 选区部位 { 无, 内部, 左上, 上, 右上, 右, 右下, 下, 左下, 左 };

// The eight handles, corners first (左上, 上, 右上, 右, 右下, 下, 左下, 左
// order of 选区部位 after 内部): squares of `边长` device pixels centred on the
// corners and on the edges' midpoints.
struct 选区手柄 {
    选区部位 部位;
    QRect 矩形;
};
std::array<选区手柄, 8> 手柄矩形(const QRect &选区, int 边长);

// The part of the selection under `点`: a handle wins over the inside, a
// corner over an edge; a point a pixel or two off a handle still takes it.
选区部位 选区命中(const QRect &选区, QPoint 点, int 手柄边长);

// The rectangle moved inside `桌面` as far as it goes towards where it was
// asked to go; its size is kept (a rectangle larger than the desktop is cut).
QRect 移入桌面(QRect 选区, const QRect &桌面);

// A drag of one part of the selection: the parts of the edges it holds follow
// the pointer by as much as the pointer moved since the press. The inside
// moves the whole selection. An edge stops one pixel short of the opposite
// edge and at the desktop's border.
class 选区拖动
{
public:
    选区拖动(选区部位 部位, QPoint 按下点, const QRect &原选区);
    QRect 到(QPoint 指针, const QRect &桌面) const;
    选区部位 部位() const { return 部位_; }

private:
    选区部位 部位_;
    QPoint 按下点_;
    QRect 原选区_;
};

// The arrow keys on a selection: alone they move it one pixel; with Shift they
// move its right or bottom edge (Right wider, Left narrower, Down taller, Up
// shorter); Ctrl makes either step ten pixels. Nothing for any other key or
// modifier (Alt, Meta).
std::optional<QRect> 按键调整选区(const QRect &选区, int 键, Qt::KeyboardModifiers 修饰, const QRect &桌面);

// Ctrl+A: the monitor under the pointer; when that is already the selection,
// the whole desktop. A pointer on no monitor takes the nearest one.
QRect 全选(const QRect &当前选区, bool 已有选区, const std::vector<QRect> &监视器, QPoint 指针, const QRect &桌面);

} // namespace qorv
