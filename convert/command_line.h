#pragma once
// `qorvinel convert`: the converter tab's ten operations for scripts and
// for many files at once, through the same service with the same
// arguments, reporting each failed file with the tab's own message.
#include <QStringList>

#include <cstdio>

namespace qorv {

namespace convert {
class ConversionService;
}

struct 命令行输出 {
    std::FILE *标准输出 = stdout;
    std::FILE *标准错误 = stderr;
    bool 显示进度 = false; // standard error is a terminal someone watches
};

// arguments: what follows `convert`. Exit status: 0 when every file was
// converted, 1 when any failed, 2 when the arguments were wrong (nothing
// converted then).
int 命令行转换(const QStringList &参数, convert::ConversionService &转换服务, const 命令行输出 &输出);

// The whole run from main(): a core application (no display needed),
// the real service, the real terminal.
int 运行命令行转换(int argc, char *argv[]);

} // namespace qorv
