#pragma once
// How a drag moves and sizes the selection: the rectangle between the start
// point and the pointer, from the smaller coordinate up to (not including) the
// larger one. A pointer on the start point's row or column changes nothing.
#include <QPoint>

#include <array>

namespace qorv {

enum class 选区属性 { 左, 顶, 宽, 高 };

struct 选区设置 {
    选区属性 属性;
    int 值;
    friend bool operator==(const 选区设置 &, const 选区设置 &) = default;
};

// The settings to apply to the selection canvas, in the order to apply them.
struct 选区变化 {
    std::array<选区设置, 4> 步骤{};
    int 数目 = 0;
    const 选区设置 *begin() const { return 步骤.data(); }
    const 选区设置 *end() const { return 步骤.data() + 数目; }
};

选区变化 拖动选区(QPoint 起点, QPoint 指针);

} // namespace qorv
