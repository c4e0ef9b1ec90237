#pragma once
// What the dimmed screen shows besides the selection: the magnifier that
// follows the pointer before a selection is made, the size readout and the
// handles. Pictures and places in the frozen desktop's device pixels, drawn
// from the frozen picture alone, whichever window shows them.
#include "capture/selection_edit.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace qorv {

// The enlarged part of the magnifier: the picker's magnifier canvas size,
// zoom and crosshair.
inline constexpr QSize 放大区大小{152, 104};
inline constexpr int 放大镜倍数 = 5;
// Gap between the pointer and the magnifier.
inline constexpr int 放大镜间距 = 20;

// The magnifier for the pointer at `指针` over the frozen picture: the frozen
// pixels around it five times enlarged with the grey crosshair through the
// pointer's pixel, and below them the readout (放大镜读数). Pixels past the
// picture's edge are black. `原点`: the picture's corner on the screen, for
// the position shown (monitors left of the primary count negative).
QImage 放大镜图(const QImage &冻结, QPoint 指针, QPoint 原点 = {});
QSize 放大镜大小();
// The magnifier's three lines: the pointer's position ("X:… Y:…"), the
// colour under it as a web colour ("#FF2010", red first, as C copies it) and
// as decimal red, green, blue ("255, 32, 16"); the colour lines empty past
// the picture's edge.
QStringList 放大镜读数(const QImage &冻结, QPoint 指针, QPoint 原点 = {});

// Where the magnifier goes: below and right of the pointer, flipped to the
// other side of it on an axis where it would leave `区域`, kept inside it.
QPoint 放大镜位置(QPoint 指针, QSize 大小, const QRect &区域);

// "200 × 150": the selection's width and height in device pixels.
QString 尺寸文本(QSize 大小);

// The readout's top-left corner: `间隙` pixels above the selection's top-left
// corner (clear of the handles), inside the selection where there is no room
// above it within `桌面`.
QPoint 尺寸标签位置(const QRect &选区, QSize 标签, const QRect &桌面, int 间隙 = 2);

// The pointer shape over a part of the selection: resize arrows along the
// handle's direction, the move cross inside, the plain arrow elsewhere.
Qt::CursorShape 部位光标(选区部位 部位);

// Side of a handle in device pixels at `缩放` device pixels per logical one.
int 手柄边长(double 缩放);
// A handle: a white square with a dark border.
QImage 手柄图(int 边长);

} // namespace qorv
