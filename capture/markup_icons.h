#pragma once
// The mark-up bar's icons, drawn rather than shipped as files: light strokes
// that read on the bar's dark ground at any scale.
#include <QColor>
#include <QIcon>

namespace qorv {

// 0-10: the tools in the bar's order; then the bar's actions.
enum class 图标 { 撤销 = 11, 重做, 钉住, 复制, 保存, 取消, 填充, 识别文字 };
QIcon 工具图标(int 工具);
QIcon 动作图标(图标 which);
QIcon 颜色图标(const QColor &c);
// The three widths (dots) or font sizes (letters) of the style row.
QIcon 粗细图标(int 粗细, bool 文字);

} // namespace qorv
