#pragma once
// The commands a person gives on the command line: `qorvinel` opens the
// window, `qorvinel pick` starts pick mode, `qorvinel capture` a capture
// (`qorvinel convert` is apart: convert/command_line.h). A later process
// hands its command to the instance already running (platform/instance.h),
// so that a key bound in the desktop's own settings reaches it.
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace qorv::platform {
class InstanceChannel;
}

namespace qorv {

struct 程序值;
struct 服务;
struct 主界面;

// 截取上次区域: `qorvinel capture --last`, a capture that opens with the
// last selection of this run made.
enum class 命令 { 打开, 取色, 截图, 截取上次区域 };

struct 命令行结果 {
    命令 what = 命令::打开;
    QString 错误; // for standard error; the command is not run
};

// `参数`: the arguments after the program's name. Options (a leading "-")
// are Qt's own and are left to it, but for capture's "--last".
命令行结果 解析命令行(const QStringList &参数);

// The word that names a command between two processes, and back.
QString 命令词(命令 c);
std::optional<命令> 读命令词(const QString &word);

// Runs a command in this process, as a click would. The answer is empty when
// it ran, otherwise why it cannot run now (for the person who gave it).
QString 执行命令(主界面 &ui, 命令 c);

// Claims the session through `通道`, or hands `c` to the instance that holds
// it. Answers the exit status when this process is done (0: the instance
// took the command; 1: it could not be handed over, and `标准错误` says why),
// or nothing when this process is to run the command itself: it is the
// instance now, or nobody can tell and it runs on its own.
std::optional<int> 交给运行中的实例(platform::InstanceChannel &通道, 命令 c, std::FILE *标准错误);

} // namespace qorv
