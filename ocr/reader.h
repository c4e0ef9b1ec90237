#pragma once
// Reading the text in a picture. The engine and its language data (Simplified
// Chinese and English together) are loaded at the first reading, or ahead of
// it with warmUp(), never when the program starts; a reading runs on the
// caller's thread, so callers run it on a worker and keep the interface free.
#include <QImage>
#include <QString>

#include <atomic>
#include <memory>

namespace qorv::ocr {

struct 识别结果 {
    enum class 状态 { 完成, 取消, 失败 };
    状态 状态 = 状态::完成;
    QString 文字;   // empty when nothing was found
    QString 错误;   // why it failed, for the person (状态::失败)
};

class TextReader
{
public:
    virtual ~TextReader() = default;
    // Empty when readings can be made; otherwise why not, for the person
    // (a build without the engine, its module or a language data file
    // missing, the module failed to load). Cheap: it loads nothing.
    virtual QString unavailable() const = 0;
    // Loads the engine and its data on a thread of its own, once, so that the
    // first reading does not wait for it. Returns at once.
    virtual void warmUp() = 0;
    // Reads `picture`, a copy of screen pixels at `scale` device pixels per
    // logical one (2 on a 200% screen; files count as 1). Safe from any
    // thread; readings from several threads take turns. `cancelled` is
    // watched while the engine works: once set, the reading stops early and
    // answers 状态::取消.
    virtual 识别结果 read(const QImage &picture, double scale, const std::atomic<bool> &cancelled) = 0;
};

// The engine this build has, with the language data found in the usual
// places (see data_folder.h), or in `dataFolder` when it is given. The
// engine is a module of its own (qorvinel-ocr), looked for beside the
// program and then in the folder the build installs it into.
std::unique_ptr<TextReader> makeTextReader(const QString &dataFolder = {});
// The same with the module's file named: for the tests, which run from
// other folders of the build tree than the program's.
std::unique_ptr<TextReader> makeTextReader(const QString &dataFolder, const QString &engineModule);

} // namespace qorv::ocr
