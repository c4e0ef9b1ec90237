#pragma once
// The arrow keys that move the pointer a pixel at a time, where a hand on
// the mouse cannot be that exact.
#include <QPoint>

#include <optional>

namespace qorv {

// The direction of an arrow key, one pixel long; nothing for other keys.
std::optional<QPoint> 箭头方向(int 键);

// An arrow key's step for the pointer: one pixel, ten with Shift. Nothing
// for other keys or other modifiers (a keypad arrow counts as an arrow).
std::optional<QPoint> 指针按键步长(int 键, Qt::KeyboardModifiers 修饰);

} // namespace qorv
