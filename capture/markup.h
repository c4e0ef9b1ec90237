#pragma once
// Marking up a made selection: the tool in hand, the marks with their undo
// history, the text being typed. The marks stay editable values until the
// picture leaves the capture; only then are they rendered into its pixels.
#include "capture/mark_tools.h"
#include "capture/markup_toolbar.h"

#include <QPlainTextEdit>
#include <QPointer>

#include <array>
#include <memory>
#include <optional>

namespace qorv {

struct 截图环境;

struct 标注状态 {
    marks::Board 板;
    std::optional<int> 工具;
    std::unique_ptr<marks::Tool> 手中;
    // The style each tool was last used with; kept for the rest of the run.
    std::array<marks::Style, 标注工具数> 样式;
    // Text being typed: its editor and the mark it becomes (id 0: a new one).
    QPointer<QPlainTextEdit> 文字框;
    std::optional<marks::Mark> 编辑中;
    // What the mark being drawn and the held mark's handles covered when
    // last drawn: drawn over again at the next change.
    QRect 动态区;
};

// A fresh capture: no marks, no history, no tool.
void 标注开始(截图环境 &e);
// The pointer on the selection with a tool in hand. Each answers whether the
// marks took it; a press they do not take is the selection's own. A press,
// release or double-click at its event's position (窗口_截屏's client
// coordinates); a move where the pointer is once the moves queued behind it
// have been handled.
bool 标注左键按下(截图环境 &e, QPoint 位置);
bool 标注移动(截图环境 &e);
bool 标注放开(截图环境 &e, QPoint 位置);
// A double-click on the selection: the select tool edits the text it is on.
bool 标注双击(截图环境 &e, QPoint 位置);
// A key while the capture has the keyboard (Esc included).
bool 标注按键(截图环境 &e, int 键, Qt::KeyboardModifiers 修饰);
void 标注滚轮(截图环境 &e, int 格);

void 选择标注工具(截图环境 &e, int 工具);
void 选择标注颜色(截图环境 &e, int 颜色);
void 选择标注粗细(截图环境 &e, int 粗细);
void 切换标注填充(截图环境 &e);
void 撤销标注(截图环境 &e);
void 重做标注(截图环境 &e);

// Before the selection is reset by the right button: the selection and the
// marks become one step that undo brings back, and the marks go.
void 记录重置(截图环境 &e);
// Draws the marks over the selection's frozen pixels within `区域` (device
// pixels of the desktop; the whole selection when empty).
void 画标注(截图环境 &e, QRect 区域 = {});
// The selection with its marks, as it leaves the capture; the text being
// typed is finished first.
QImage 标注后的选区(截图环境 &e);
// Text: an editor opens at the mark's corner (a new mark, or one edited
// again) and takes the keyboard, input methods included; finishing it makes
// the mark (empty text: none, and an edited mark that is emptied goes) as
// one undo step.
void 开始文字(截图环境 &e, const marks::Mark &文字);
void 结束文字(截图环境 &e);
void 文字样式(截图环境 &e, const marks::Style &样式);
// Places the bar beside the selection, or hides it.
void 更新工具栏(截图环境 &e, bool 显示);

} // namespace qorv
