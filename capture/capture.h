#pragma once
// What the capture handlers work on: the program-wide values, the services
// they use, the main window's controls and the two windows of the capture in
// progress (null outside a capture).
#include "capture/controls.h"

#include <functional>

namespace qorv::platform {
class ScreenSource;
class MessageBoxes;
class FileDialogs;
class Clipboard;
} // namespace qorv::platform

namespace qorv {
struct 程序值;

struct 截图环境 {
    程序值 &值;
    platform::ScreenSource &屏幕;
    platform::MessageBoxes &消息框;
    platform::FileDialogs &文件对话框;
    截图控件 &主;
    // Build a capture window as laid out, with its events bound to the
    // handlers below; not shown yet.
    std::function<全屏窗口控件()> 建立全屏窗口;
    std::function<截屏窗口控件()> 建立截屏窗口;
    全屏窗口控件 全屏;
    截屏窗口控件 截屏;
    // The screen went away while the capture was still freezing it.
    bool 屏幕已失去 = false;
    platform::Clipboard *剪贴板 = nullptr;
};

// The program's own 32x32 icon, as the bytes of an icon file.
inline constexpr char 程序图标文件[] = ":/qorvinel.ico";

// Capture windows: opening, stacking, teardown, the tray icon.
void 按钮_截图点击(截图环境 &e);
void 窗口_全屏创建(截图环境 &e);
void 窗口_截屏创建(截图环境 &e);
void 窗口_截屏即将销毁(截图环境 &e);
void 窗口_全屏即将销毁(截图环境 &e);
void 托盘图标事件(截图环境 &e, int operationCode);
// The screen became unavailable. While the capture is still freezing it, it
// ends before any window covers the screen; once frozen it goes on, since it
// needs nothing more from the screen.
void 屏幕不可用_截图(截图环境 &e);
// Back to no selection: both flags cleared, the selection canvas emptied,
// shrunk to 1x1 and hidden. Its position stays.
void 重置选区(截图环境 &e);

// Rubber band, on 窗口_截屏, in its client coordinates: screen coordinates
// counted from the desktop's corner.
void 窗口_截屏左键按下(截图环境 &e, QPoint pos);
void 窗口_截屏鼠标移动(截图环境 &e);
void 窗口_截屏左键放开(截图环境 &e);
// Captures the pointer for 窗口_截屏 and answers its position there.
QPoint 取拖动位置(截图环境 &e);
// The pointer in 窗口_截屏's client coordinates.
QPoint 窗口中的指针(截图环境 &e);
// Copies onto 画板_截屏 the frozen pixels of the rectangle it covers.
void 刷新选区(截图环境 &e);

// Saving, on a double-click of 画板_截屏.
void 画板_截屏双击(截图环境 &e);
// Ctrl+C on 窗口_截屏: the selection goes to the clipboard instead of a file,
// and the capture ends as after a save.
void 窗口_截屏复制(截图环境 &e);

} // namespace qorv
