#pragma once
// The main window's own handlers: created, about to be destroyed, and the
// about page's button.
#include <QString>

namespace qorv {

struct 程序值;
struct 服务;
struct 主界面;

// The skin file, relative to the current directory.
inline constexpr const char *皮肤文件 = "skin/black.she";

void 主界面创建(程序值 &值, 服务 &服务, 主界面 &ui);
void 主界面即将销毁(程序值 &值, 服务 &服务, 主界面 &ui);
void 软件制作点击(服务 &服务, const QString &makerAddress);
// The screen became unavailable: the person is told why, once, after the
// tools have let go of it (pick mode ended, a freezing capture left).
void 屏幕不可用(服务 &服务, 主界面 &ui, const QString &why);

} // namespace qorv
