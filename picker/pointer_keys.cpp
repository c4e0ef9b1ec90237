/*
 * Turns an arrow key into a one-pixel vector, then scales it by the modifiers held.
 */
#include "picker/pointer_keys.h"

namespace qorv {

std::optional<QPoint> 箭头方向(int 键)
{
    switch (键) {
    case Qt::Key_Left: return QPoint(-1, 0);
    case Qt::Key_Right: return QPoint(1, 0);
    case Qt::Key_Up: return QPoint(0, -1);
    case Qt::Key_Down: return QPoint(0, 1);
    default: return std::nullopt;
    }
}

std::optional<QPoint> 指针按键步长(int 键, Qt::KeyboardModifiers 修饰)
{
    const auto 向 = 箭头方向(键);
    const Qt::KeyboardModifiers m = 修饰 & ~Qt::KeypadModifier;
    // Ctrl+Shift+Left gives nothing because Ctrl survives the mask; Shift+Left gives (-10, 0).
    if (!向 || (m & ~Qt::ShiftModifier))
        return std::nullopt;
    return *向 * ((m & Qt::ShiftModifier) ? 10 : 1);
}

} // namespace qorv
