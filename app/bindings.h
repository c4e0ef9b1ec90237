#pragma once
// The one place that binds every handled event to its handler.
namespace qorv {

struct 程序值;
struct 服务;
struct 主界面;

void 绑定主界面(程序值 &值, 服务 &服务, 主界面 &ui);

// Each tool's events, one file each; 绑定主界面 calls them.
void 绑定取色(程序值 &值, 服务 &服务, 主界面 &ui);
void 绑定截图(程序值 &值, 服务 &服务, 主界面 &ui);
void 绑定转换(程序值 &值, 服务 &服务, 主界面 &ui);

} // namespace qorv
