#pragma once
// Pick mode on a still picture, for desktops that tell only our own windows
// where the pointer is: the whole screen is taken once when pick mode starts
// and shown, undimmed, in a window of ours over every monitor. The pointer is
// then over our window, where the X server follows it exactly, and the
// magnifier reads the picture. The main window stays above it and dodges as
// ever.
#include "picker/controls.h"
#include "picker/frozen_screen.h"

#include <QString>

#include <memory>

namespace qorv {

struct 静止取色 {
    std::unique_ptr<FrozenScreen> 画面;
    静止窗口控件 窗口;
};

// Why the screen stands still, for the person before it first does.
inline const QString 静止提示 = QStringLiteral("此桌面不提供指针位置，取色时画面静止");

// Takes the still picture and shows it. False when the desktop gave none
// (the person has been told why); pick mode then does not start.
bool 冻结屏幕(platform::ScreenSource &屏幕, 取色控件 &c);
// The still picture's window goes; nothing else changes.
void 解除冻结(取色控件 &c);
// What the tick reads: the still picture while there is one.
const platform::ScreenSource &取色画面(const 取色控件 &c, const platform::ScreenSource &屏幕);
// A tooltip line of 按钮_开始, added once beside any other.
void 加开始提示(取色控件 &c, const QString &line);

} // namespace qorv
