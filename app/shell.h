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

} // namespace qorv
