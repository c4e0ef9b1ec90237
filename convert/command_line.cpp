/*
 * Runs picture conversions from command line arguments and turns the outcome into an exit status.
 * 解析 fills one 选项 and checks it against the format table; every destination is then worked out
 * before any file is converted, because the plan needs the whole list to find clashes and waits. A
 * shared job runner converts the files, on worker threads where that helps, and each job leaves
 * its message in its own slot. Callbacks given to the same runner print progress and failures and
 * count the failed files.
 */
#include "convert/command_line.h"

#include "convert/command.h"
#include "convert/conversion_plan.h"
#include "convert/conversion_service.h"
#include "convert/ordered_jobs.h"
#include "convert/source_image.h"
#include "platform/terminal.h"
#include "widgets/destination_probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <array>
#include <functional>
#include <new>
#include <optional>
#include <vector>

namespace qorv {
namespace {

// Filled by 解析 and only read afterwards, since several jobs may use the same object at once.
struct 选项 {
    QString 格式;
    int 位数 = 24;          // PNG, as the tab asks
    bool 文本 = false;      // PGM/PPM: plain text instead of binary
    bool LZW = false;       // TIF
    bool 渐进 = false;      // JPG, as the tab asks: baseline, quality 100,
    int 质量 = 100;         // optimised Huffman tables, no smoothing
    bool 优化 = true;
    int 平滑 = 0;
    // Option names as typed, kept until all arguments are read, because --to may come after the
    // options that depend on it.
    QStringList 格式选项;   // the format-specific options given, to check them
    QStringList 源文件;
    QString 输出文件;
    QString 输出目录;
    int 份数 = 0;           // files at once; 0: as many as the cores
    bool 帮助 = false;
};

using S = convert::ConversionService;
using 操作 = std::function<std::int32_t(S &, const QString &, const QString &, const 选项 &)>;

struct 格式行 {
    const char *名称;
    const char *扩展名;
    QStringList 适用选项;
    操作 转换;
};

// Built on the first call and kept until the program ends, so pointers and references to its rows
// stay valid. The pgm and ppm rows negate 文本 because the service is told whether to write binary.
const std::array<格式行, 10> &格式表()
{
    static const std::array<格式行, 10> table{{
        {"sgi", ".sgi", {}, [](S &s, auto &a, auto &b, auto &) { return s.toSgi(a, b); }},
        {"pic", ".pic", {}, [](S &s, auto &a, auto &b, auto &) { return s.toPic(a, b); }},
        {"pcx", ".pcx", {}, [](S &s, auto &a, auto &b, auto &) { return s.toPcx(a, b); }},
        {"pbm", ".pbm", {}, [](S &s, auto &a, auto &b, auto &) { return s.toPbm(a, b); }},
        {"pgm", ".pgm", {"--plain"}, [](S &s, auto &a, auto &b, auto &o) { return s.toPgm(a, b, !o.文本); }},
        {"bmp", ".bmp", {}, [](S &s, auto &a, auto &b, auto &) { return s.toBmp(a, b); }},
        {"tif", ".tif", {"--lzw"}, [](S &s, auto &a, auto &b, auto &o) { return s.toTif(a, b, o.LZW); }},
        {"png", ".png", {"--bits"}, [](S &s, auto &a, auto &b, auto &o) { return s.toPng(a, b, o.位数); }},
        {"ppm", ".ppm", {"--plain"}, [](S &s, auto &a, auto &b, auto &o) { return s.toPpm(a, b, !o.文本); }},
        {"jpg", ".jpg", {"--quality", "--progressive", "--no-optimize", "--smoothing"},
         [](S &s, auto &a, auto &b, auto &o) { return s.toJpg(a, b, o.渐进, o.质量, o.优化, o.平滑); }},
    }};
    return table;
}

// Case does not matter, and tiff and jpeg are taken as tif and jpg. The result points into the
// static table and is null for an unknown name.
const 格式行 *查找格式(QString name)
{
    name = name.toLower();
    if (name == "tiff")
        name = "tif";
    else if (name == "jpeg")
        name = "jpg";
    for (const 格式行 &row : 格式表())
        if (name == QLatin1String(row.名称))
            return &row;
    return nullptr;
}

const char *const 帮助文本 =
    "用法 usage: qorvinel convert --to FORMAT [选项 options] SOURCE... (-o FILE | -d FOLDER)\n"
    "\n"
    "把图片转换成十种格式之一，与“转换”页相同。\n"
    "Converts pictures into one of ten formats, as the converter tab does.\n"
    "\n"
    "  --to FORMAT         sgi pic pcx pbm pgm bmp tif png ppm jpg\n"
    "  -o, --output FILE   只有一个源文件时：写到 FILE   (one SOURCE only)\n"
    "  -d, --directory DIR 每个源文件写到 DIR/名称.扩展名 (created if missing)\n"
    "  --bits N            png: 1, 8, 24 或 32 位 (24)\n"
    "  --plain             pgm, ppm: 文本格式 P2/P3 而非二进制 (binary)\n"
    "  --lzw               tif: LZW 压缩 (uncompressed)\n"
    "  --quality N         jpg: 质量 0-100 (100)\n"
    "  --progressive       jpg: 渐进式 (baseline)\n"
    "  --no-optimize       jpg: 标准哈夫曼表 (optimised tables)\n"
    "  --smoothing N       jpg: 平滑 0-100 (0)\n"
    "  --jobs N            同时转换 N 个文件，最多为核心数 (files at once; default: every core)\n"
    "  -h, --help          显示本帮助 (this help)\n"
    "\n"
    "已有的目标文件只会被完整的新文件替换；转换失败时保持原样。\n"
    "An existing destination is replaced only by a complete new file.\n"
    "退出状态 exit status: 0 全部成功 all converted, 1 有文件失败 some failed, 2 参数错误 bad arguments.\n";

// An empty string, trailing letters or a number too large for int all make toInt() fail and give
// nullopt, so 0 remains a real value.
std::optional<int> 整数(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// Fills the options; answers an error text for wrong arguments.
QString 解析(QStringList 参数, 选项 &o)
{
    // Set by a bare "--": everything after it is a source, even a name that starts with a dash.
    bool 只有文件 = false;
    while (!参数.isEmpty()) {
        QString a = 参数.takeFirst();
        if (只有文件 || a == "-" || !a.startsWith('-')) {
            o.源文件 << a;
            continue;
        }
        if (a == "--") {
            只有文件 = true;
            continue;
        }
        std::optional<QString> 内联值;
        if (a.startsWith("--") && a.contains('=')) {
            // Everything after the first "=" is the value, so --output=a=b.png gives a=b.png. It
            // has to be cut out before the next line shortens a to the option's name.
            内联值 = a.section('=', 1);
            a = a.section('=', 0, 0);
        }
        // Without an inline value this removes the next argument from the list, so an option must
        // call it only once.
        const auto 值 = [&]() -> std::optional<QString> {
            if (内联值)
                return 内联值;
            if (参数.isEmpty())
                return std::nullopt;
            return 参数.takeFirst();
        };
        // Checks only that the value is a whole number; its range is not looked at here, and the
        // number goes to the service as given.
        const auto 数值 = [&](int &to) -> QString {
            const std::optional<QString> v = 值();
            const std::optional<int> n = v ? 整数(*v) : std::nullopt;
            if (!n)
                return QString::fromUtf8("%1 需要一个整数 (needs a whole number)").arg(a);
            to = *n;
            o.格式选项 << a;
            return {};
        };
        const auto 文字 = [&](QString &to) -> QString {
            const std::optional<QString> v = 值();
            if (!v || v->isEmpty())
                return QString::fromUtf8("%1 需要一个值 (needs a value)").arg(a);
            to = *v;
            return {};
        };
        // An inline value such as --lzw=1 is refused rather than ignored.
        const auto 开关 = [&](bool &to, bool value) -> QString {
            if (内联值)
                return QString::fromUtf8("%1 不带值 (takes no value)").arg(a);
            to = value;
            o.格式选项 << a;
            return {};
        };
        QString 错误;
        if (a == "-h" || a == "--help")
            o.帮助 = true;
        else if (a == "--to")
            错误 = 文字(o.格式);
        else if (a == "-o" || a == "--output")
            错误 = 文字(o.输出文件);
        else if (a == "-d" || a == "--directory")
            错误 = 文字(o.输出目录);
        else if (a == "--bits")
            错误 = 数值(o.位数);
        else if (a == "--quality")
            错误 = 数值(o.质量);
        else if (a == "--smoothing")
            错误 = 数值(o.平滑);
        else if (a == "--jobs") {
            // Not added to 格式选项, since the number of jobs has nothing to do with the format and
            // would fail the check against the row.
            const std::optional<QString> v = 值();
            const std::optional<int> n = v ? 整数(*v) : std::nullopt;
            if (!n || *n < 1)
                错误 = QString::fromUtf8("%1 需要一个不小于 1 的整数 (needs a whole number, 1 or more)").arg(a);
            else
                o.份数 = *n;
        }
        else if (a == "--plain")
            错误 = 开关(o.文本, true);
        else if (a == "--lzw")
            错误 = 开关(o.LZW, true);
        else if (a == "--progressive")
            错误 = 开关(o.渐进, true);
        else if (a == "--no-optimize")
            错误 = 开关(o.优化, false);
        else
            错误 = QString::fromUtf8("未知的选项 (unknown option) %1").arg(a);
        if (!错误.isEmpty())
            return 错误;
    }
    // Help needs neither a format nor a source, so the remaining checks are skipped. A bad option
    // anywhere on the line has already returned its error, even when -h came before it.
    if (o.帮助)
        return {};
    if (o.格式.isEmpty())
        return QString::fromUtf8("缺少 --to FORMAT (no target format)");
    const 格式行 *row = 查找格式(o.格式);
    if (!row)
        return QString::fromUtf8("不认识的格式 (unknown format) %1").arg(o.格式);
    for (const QString &opt : o.格式选项)
        if (!row->适用选项.contains(opt))
            return QString::fromUtf8("%1 不适用于 %2 (does not apply to this format)").arg(opt, o.格式);
    if (o.源文件.isEmpty())
        return QString::fromUtf8("没有源文件 (no SOURCE)");
    // The two are equal when both are missing or both are given, and either case is an error.
    if (o.输出文件.isEmpty() == o.输出目录.isEmpty())
        return QString::fromUtf8("请给出 -o FILE 或 -d FOLDER 之一 (exactly one of them)");
    if (!o.输出文件.isEmpty() && o.源文件.size() > 1)
        return QString::fromUtf8("-o 只能用于一个源文件；多个文件请用 -d (-o takes one SOURCE)");
    return {};
}

QString 目标路径(const 选项 &o, const 格式行 &row, const QString &source)
{
    if (!o.输出文件.isEmpty())
        return o.输出文件;
    // completeBaseName() drops only the last suffix: with the png row, a.b.jpg becomes a.b.png in
    // the output folder.
    return QDir(o.输出目录).filePath(QFileInfo(source).completeBaseName() + QLatin1String(row.扩展名));
}

} // namespace

int 命令行转换(const QStringList &参数, convert::ConversionService &转换服务, const 命令行输出 &输出)
{
    选项 o;
    const QString 错误 = 解析(参数, o);
    if (o.帮助 && 错误.isEmpty()) {
        platform::writeText(输出.标准输出, QString::fromUtf8(帮助文本));
        return 0;
    }
    if (!错误.isEmpty()) {
        platform::writeText(输出.标准错误, QString::fromUtf8("qorvinel convert: %1\n请用 qorvinel convert --help 查看用法 (see --help)\n").arg(错误));
        return 2;
    }
    // The lookup cannot be null here: 解析 has already refused unknown formats.
    const 格式行 &row = *查找格式(o.格式);
    if (!o.输出目录.isEmpty())
        QDir().mkpath(o.输出目录); // a failure shows as each file's location error

    const bool 进度 = 输出.显示进度 && o.源文件.size() > 1;
    const qsizetype total = o.源文件.size();
    // Read from the workers at once: const, so that no access detaches.
    const QStringList &源文件 = o.源文件;
    // Same order and length as 源文件, so one index i serves the sources, the destinations, the
    // messages and the plan's entries.
    const QStringList 目标 = [&] {
        QStringList paths;
        for (const QString &source : 源文件)
            paths << 目标路径(o, row, source);
        return paths;
    }();
    const 选项 &设置 = o;
    const 转换计划 计划 = 安排转换(源文件, 目标);

    // Each file's message, empty when it converted; written by its worker,
    // read once it has finished.
    std::vector<QString> 消息(static_cast<size_t>(total));
    // May run for several files at once without a lock: each call writes only its own element of
    // 消息, whose size is fixed beforehand, and the rest is read only. The one 转换服务 is shared by all
    // calls.
    const auto 转换一个 = [&](qsizetype i) {
        const QString &source = 源文件[i];
        const QString &destination = 目标[i];
        QString &message = 消息[size_t(i)];
        if (计划.同名[size_t(i)]) {
            // Two sources with the same name into one folder: the second
            // would silently replace what the first just wrote.
            message = QString::fromUtf8("与前面的文件目标同名，未转换 (same destination as an earlier file)");
            return;
        }
        if (!检查文件可用(destination)) {
            message = QString::fromUtf8("文件被占用！保存失败");
            return;
        }
        std::int32_t code;
        try {
            code = row.转换(转换服务, source, destination, 设置);
        } catch (const std::bad_alloc &) {
            // Memory ran out beside the other files being converted: this
            // file fails, the run goes on.
            code = convert::result::sourceTooLarge;
        }
        if (code != convert::result::written) {
            // A code without a message of its own still needs some text, because an empty message
            // counts as success when the results are reported.
            message = 转换结果消息(code);
            if (message.isEmpty())
                message = QString::fromUtf8("文件转化失败 (code %1)").arg(code);
        }
    };

    convert::OrderedJobs jobs;
    jobs.count = total;
    // With 4 cores, --jobs 8 gives 4, --jobs 2 gives 2 and no option gives 4. The inner max keeps
    // the bounds valid if 核心数 is 0 or less.
    jobs.threads = std::clamp(o.份数 > 0 ? o.份数 : 输出.核心数, 1, std::max(输出.核心数, 1));
    jobs.after = 计划.等待;
    // Before worker threads that read and write, which would each load the
    // image plugins they ask for, at once. Without them the calling thread
    // loads only those it needs (all of them cost a single file about 1 MB).
    // What the plugins print when asked about nothing goes where their other
    // notes go.
    if (convert::workerThreads(jobs) > 0)
        convert::loadImageFormatPlugins();
    // A plain int, raised in the last callback, so those callbacks must not overlap.
    int 失败 = 0;
    convert::runInOrder(
        jobs, 转换一个,
        [&](qsizetype i) {
            // The escape sequence returns to the start of the line and clears it, so each step
            // overwrites the one before. The file name is filled in last, so a "%1" inside it is
            // not taken for a placeholder.
            if (进度)
                platform::writeText(输出.标准错误, QString::fromUtf8("\r\033[K[%1/%2] %3").arg(i + 1).arg(total).arg(源文件[i]));
        },
        [&](qsizetype i) {
            const QString &message = 消息[size_t(i)];
            if (message.isEmpty())
                return;
            ++失败;
            // One arg() call with all four strings fills them in a single pass, so percent signs
            // in paths or messages stay as they are.
            platform::writeText(输出.标准错误, QString::fromUtf8("%1%2 -> %3: %4\n").arg(进度 ? "\r\033[K" : "", 源文件[i], 目标[i], message));
        });
    if (进度)
        platform::writeText(输出.标准错误, QString::fromUtf8("\r\033[K已转换 %1 个，失败 %2 个 (converted %1, failed %2)\n")
                               .arg(total - 失败)
                               .arg(失败));
    return 失败 == 0 ? 0 : 1;
}

int 运行命令行转换(int argc, char *argv[])
{
    // A core application is enough for Qt's image readers and loads no
    // platform plugin: the command runs where no display exists.
    QCoreApplication app(argc, argv);
    convert::ImageConversionService service;
    命令行输出 输出;
    输出.显示进度 = platform::standardErrorIsTerminal();
    输出.核心数 = QThread::idealThreadCount(); // the cores this process may run on
    输出.标准错误 = platform::takeStandardError();
    // The first two arguments, the program's name and the word convert, are dropped.
    const int status = 命令行转换(app.arguments().mid(2), service, 输出);
    std::fflush(输出.标准错误);
    return status;
}

} // namespace qorv
