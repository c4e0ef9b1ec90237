/*
 * Turns the arguments into text printed picture by picture, with the exit status as the summary.
 * The arguments are sorted out completely first, then the reader is asked whether it can work at
 * all, and only then are pictures loaded and read one after another. A picture that fails costs a
 * message and a count, not the rest of the run.
 */
#include "ocr/command_line.h"

#include "convert/command.h"
#include "convert/conversion_service.h"
#include "convert/source_image.h"
#include "ocr/reader.h"
#include "platform/terminal.h"

#include <QCoreApplication>

namespace qorv::ocr {
namespace {

const char *const 帮助文本 =
    "用法 usage: qorvinel ocr FILE...\n"
    "\n"
    "识别图片中的文字（简体中文和英文），以 UTF-8 输出。\n"
    "Prints the text in each picture (Simplified Chinese and English) as UTF-8.\n"
    "多个文件时，每个文件的文字前有一行 ==> FILE <==。\n"
    "退出状态 exit status: 0 全部读完 all read, 1 有文件无法读取 some could not be read, 2 参数错误 bad arguments.\n";

// As large as the converter takes.
constexpr qint64 内存上限 = convert::ImageConversionService::defaultMemoryLimit;

} // namespace

int 命令行识别(const QStringList &参数, TextReader &reader, const 识别输出 &输出)
{
    QStringList files;
    bool 只有文件 = false;
    for (const QString &a : 参数) {
        // A lone "-" is taken as a file name, and after "--" so is everything: `-- -h` names a
        // file called -h.
        if (只有文件 || a == QLatin1String("-") || !a.startsWith(u'-')) {
            files << a;
        } else if (a == QLatin1String("--")) {
            只有文件 = true;
        } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            // Arguments are judged left to right, so `-h --bad` prints the help and gives 0, while
            // `--bad -h` gives 2.
            platform::writeText(输出.标准输出, QString::fromUtf8(帮助文本));
            return 0;
        } else {
            platform::writeText(输出.标准错误, QString::fromUtf8("qorvinel ocr: 未知的选项 (unknown option) %1\n").arg(a));
            return 2;
        }
    }
    if (files.isEmpty()) {
        platform::writeText(输出.标准错误, QString::fromUtf8("qorvinel ocr: 没有图片文件 (no FILE)\n%1").arg(QString::fromUtf8(帮助文本)));
        return 2;
    }
    const QString why = reader.unavailable();
    if (!why.isEmpty()) {
        platform::writeText(输出.标准错误, QString::fromUtf8("qorvinel ocr: %1\n").arg(why));
        return 1;
    }
    int 失败 = 0;
    // Nothing here cancels a reading: the reader wants a flag, and this one stays false.
    const std::atomic<bool> never{false};
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString &file = files[i];
        const convert::SourceImage source = convert::readSource(file, 内存上限);
        if (source.code != convert::result::written || source.image.isNull()) {
            QString 消息 = 转换结果消息(source.code);
            if (消息.isEmpty())
                消息 = QString::fromUtf8("无法读取图片");
            platform::writeText(输出.标准错误, QString::fromUtf8("%1: %2\n").arg(file, 消息));
            ++失败;
            continue;
        }
        const 识别结果 r = reader.read(source.image, 1.0, never);
        if (r.状态 != 识别结果::状态::完成) {
            platform::writeText(输出.标准错误, QString::fromUtf8("%1: %2\n").arg(file, r.错误));
            ++失败;
            continue;
        }
        QString out;
        // Reached only after a successful reading, so a failed file leaves no heading on standard
        // output.
        if (files.size() > 1)
            out += QString::fromUtf8("%1==> %2 <==\n").arg(i > 0 ? QStringLiteral("\n") : QString(), file);
        if (!r.文字.isEmpty())
            out += r.文字 + u'\n';
        platform::writeText(输出.标准输出, out);
    }
    return 失败 == 0 ? 0 : 1;
}

int 运行命令行识别(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    识别输出 输出;
    // The engine's own notes stay off our standard error.
    输出.标准错误 = platform::takeStandardError();
    const auto reader = makeTextReader();
    // Drops the program's name and `ocr`: `qorvinel ocr a.png` passes on just a.png.
    const int status = 命令行识别(app.arguments().mid(2), *reader, 输出);
    std::fflush(输出.标准错误);
    return status;
}

} // namespace qorv::ocr
