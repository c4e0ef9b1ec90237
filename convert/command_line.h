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
    int 核心数 = 1;        // the cores the run may use: files converted at once at most
};

// arguments: what follows `convert`. Exit status: 0 when every file was
// converted, 1 when any failed, 2 when the arguments were wrong (nothing
// converted then). Several files are converted at once, as many as the
// cores (or --jobs) allow, each on a thread of its own calling the service;
// their lines are written in the order of the sources.
int 命令行转换(const QStringList &参数, convert::ConversionService &转换服务, const 命令行输出 &输出);

// The whole run from main(): a core application (no display needed),
// the real service, the real terminal.
int 运行命令行转换(int argc, char *argv[]);

} // namespace qorv
