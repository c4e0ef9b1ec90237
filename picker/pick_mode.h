#pragma once
// Pick mode: switched on by 按钮_开始 and off by the Alt+A hot key; while it is
// on the main window keeps out of the pointer's way in the top corners.
#include <QString>

namespace qorv::platform {
class ScreenSource;
class Window;
} // namespace qorv::platform

namespace qorv {
struct 程序值;
struct 取色控件;

inline const QString 左上 = QStringLiteral("左上");
inline const QString 右上 = QStringLiteral("右上");
inline const QString 居中 = QStringLiteral("居中");

// Moves the window's outer frame to the top-left or top-right corner of the
// monitor under the pointer, or centres it there (see placement.h); any other
// text changes nothing. On a single screen: that screen's corners and centre.
void 调整窗口位置(platform::Window &窗口, const QString &位置, const platform::ScreenSource &屏幕);

// The click event of 按钮_开始.
// Holds the screen for pick mode.
void 按钮_开始点击(程序值 &值, platform::ScreenSource &屏幕, 取色控件 &c);
// The feedback event of 反馈: Alt+A pressed. Also ends pick mode when the
// screen became unavailable.
void 反馈_热键(程序值 &值, platform::ScreenSource &屏幕, 取色控件 &c);
// Alt+A cannot reach the program (another program holds it, or the desktop
// refused it): the start button's tooltip says so, and so does the title
// while picking; Esc then ends pick mode (主界面按Esc).
void 热键不可用(程序值 &值, 取色控件 &c);
inline const QString 热键缺失提示 =
    QStringLiteral("Alt+A 已被其他程序占用（常见于聊天软件的截图快捷键），按 Esc 停止取色");
// Esc on the main window: while picking without Alt+A, or on a still
// picture, it ends pick mode as Alt+A would, and returns true; otherwise
// false (Esc closes the window).
bool 主界面按Esc(程序值 &值, platform::ScreenSource &屏幕, 取色控件 &c);

// A key on the main window: while picking, the arrow keys move the pointer
// by a pixel (ten with Shift) and return true; otherwise false.
bool 主界面按键(程序值 &值, platform::ScreenSource &屏幕, int 键, Qt::KeyboardModifiers 修饰);

// The pointer moved over the main window, over any of its controls or none.
void 主界面鼠标移动(程序值 &值, const platform::ScreenSource &屏幕, 取色控件 &c);

} // namespace qorv
