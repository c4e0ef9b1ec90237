#pragma once
// `qorvinel ocr FILE...`: the text of each picture on standard output as
// UTF-8, for scripts; pictures read as the converter reads its sources.
#include <QStringList>

#include <cstdio>

namespace qorv::ocr {

class TextReader;

struct 识别输出 {
    std::FILE *标准输出 = stdout;
    std::FILE *标准错误 = stderr;
};

// `参数`: what follows `ocr`. With one file its text alone; with several,
// each under a line "==> FILE <==". Exit status 0 when every file was read
// (finding no text counts), 1 when any could not be, 2 for wrong arguments.
int 命令行识别(const QStringList &参数, TextReader &reader, const 识别输出 &输出);

// The whole run from main(): no display needed.
int 运行命令行识别(int argc, char *argv[]);

} // namespace qorv::ocr
