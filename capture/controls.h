#pragma once
// The controls the region screenshot works on. The main window's are built
// once; the two capture windows are built afresh for every capture and go
// away at its end, so they are held by guarded pointers that read null then.
#include "widgets/canvas.h"
#include "widgets/dialogs.h"
#include "widgets/window.h"

#include <QPointer>

#include <array>
#include <memory>

class QAction;
class QLabel;
class QPushButton;

namespace qorv::platform {
class TrayIcon;
} // namespace qorv::platform

namespace qorv {
class MarkupBar;

struct 截图控件 {
    platform::Window *窗口_主界面 = nullptr;
    platform::TrayIcon *托盘图标 = nullptr;
    QPushButton *按钮_截图 = nullptr;
    // The icon's menu entry "截取上次区域", also run by `qorvinel capture --last`.
    QAction *动作_截取上次区域 = nullptr;
};

struct 全屏窗口控件 {
    QPointer<platform::Window> 窗口_全屏;
    QPointer<platform::Canvas> 画板_全屏画板;
};

struct 截屏窗口控件 {
    QPointer<platform::Window> 窗口_截屏;
    QPointer<platform::Canvas> 画板_截屏;
    // Drawn over the dimmed screen: the magnifier that follows the pointer
    // before a selection is made, the selection's size and its eight handles
    // (which let the pointer through to the selection and the window).
    QPointer<platform::Canvas> 画板_放大镜;
    QPointer<QLabel> 标签_尺寸;
    std::array<QPointer<platform::Canvas>, 8> 手柄;
    // The four edges of the outline of what a click would take: top,
    // bottom, left, right.
    std::array<QPointer<platform::Canvas>, 4> 窗口框;
    // The mark-up tools beside a made selection.
    QPointer<MarkupBar> 工具栏;
    // Lives as long as the window: the settings it is built with hold for
    // every capture.
    std::shared_ptr<platform::FileDialog> 通用对话框_保存图片;
};

} // namespace qorv
