#pragma once
// Every window and control as laid out, named as the program names them.
#include "capture/controls.h"
#include "convert/controls.h"
#include "picker/controls.h"

#include <QString>

class QFont;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace qorv {

struct 主界面 {
    platform::Window *窗口_主界面 = nullptr;
    QTabWidget *选择夹_转换 = nullptr;
    QPushButton *软件制作 = nullptr;
    QLabel *标签_关于我 = nullptr;
    platform::FileDialog 通用对话框_图片转换;
    取色控件 取色;
    截图控件 截图;
    转换控件 转换;
};

// Outer size of the main window's fixed frame.
inline constexpr int 主界面宽 = 220;
inline constexpr int 主界面高 = 291;

// The about text: three paragraphs separated by CR LF.
QString 关于文本(const QString &email);

// Builds the main window with all its controls; it is not shown yet. The
// returned record is filled in place, so `ui` must outlive the window.
void 建立主界面(主界面 &ui, const QString &email);

// The two capture windows, built afresh for each capture, not shown yet.
全屏窗口控件 建立全屏窗口();
静止窗口控件 建立静止窗口();
截屏窗口控件 建立截屏窗口();

// The bold font of the layout: 宋体, weight 700, 12-pixel characters, falling
// back to an installed CJK face of the same pixel size.
QFont 粗体();

} // namespace qorv
