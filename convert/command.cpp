/*
 * Runs one conversion from the tab. With a format switched on, the same file dialog is shown
 * twice, first to open the source and then to save the destination, and both paths go to the
 * service call held in that format's table row. The code that comes back is turned into a message
 * for the user. The dialog object outlives the run, so its mode has to be back at Open before the
 * next one starts.
 */
#include "convert/command.h"

#include "convert/controls.h"
#include "convert/conversion_service.h"
#include "widgets/busy.h"
#include "widgets/destination_probe.h"
#include "widgets/dialogs.h"
#include "widgets/window.h"

#include <QRadioButton>

#include <array>
#include <functional>

namespace qorv {
namespace {

using Operation = std::function<std::int32_t(convert::ConversionService &, const QString &, const QString &)>;

// Ties a radio button, by pointer to member, to the extension and the service call used while it
// is on.
struct 格式 {
    QRadioButton *转换控件::*按钮;
    const char *扩展名;
    Operation 操作;
};

// In the order the formats are tested: the first one switched on wins.
const std::array<格式, 10> &格式表()
{
    using S = convert::ConversionService;
    // Settings are fixed here, for example 24 bits for PNG and quality 100 for JPG. The command
    // line's defaults pass the same values, so a change here needs the same change there.
    static const std::array<格式, 10> table{{
        {&转换控件::单选框SGI, ".sgi", [](S &s, auto &a, auto &b) { return s.toSgi(a, b); }},
        {&转换控件::单选框PIC, ".pic", [](S &s, auto &a, auto &b) { return s.toPic(a, b); }},
        {&转换控件::单选框PCX, ".pcx", [](S &s, auto &a, auto &b) { return s.toPcx(a, b); }},
        {&转换控件::单选框PBM, ".pbm", [](S &s, auto &a, auto &b) { return s.toPbm(a, b); }},
        {&转换控件::单选框PGM, ".pgm", [](S &s, auto &a, auto &b) { return s.toPgm(a, b, true); }},
        {&转换控件::单选框BMP, ".bmp", [](S &s, auto &a, auto &b) { return s.toBmp(a, b); }},
        {&转换控件::单选框TIF, ".tif", [](S &s, auto &a, auto &b) { return s.toTif(a, b, false); }},
        {&转换控件::单选框PNG, ".png", [](S &s, auto &a, auto &b) { return s.toPng(a, b, 24); }},
        {&转换控件::单选框PPM, ".ppm", [](S &s, auto &a, auto &b) { return s.toPpm(a, b, true); }},
        {&转换控件::单选框JPG, ".jpg",
         [](S &s, auto &a, auto &b) { return s.toJpg(a, b, false, 100, true, 0); }},
    }};
    return table;
}

const 格式 *选中的格式(const 转换控件 &控件)
{
    for (const 格式 &f : 格式表())
        if ((控件.*f.按钮)->isChecked())
            return &f;
    // Null means that no button is on; the caller has to test for it.
    return nullptr;
}

} // namespace

QString 转换结果消息(std::int32_t code)
{
    switch (code) {
    case 1: return QString::fromUtf8("文件转化成功！");
    case 0: return QString::fromUtf8("位置错误，文件保存失败！");
    case -1: return QString::fromUtf8("文件不存在，或不能打开！");
    case -2: return QString::fromUtf8("系统资源部足，文件转化失败！");
    case -3: return QString::fromUtf8("该文件格式，暂不被支持，文件转化失败！");
    case -4: return QString::fromUtf8("编码时出错，文件转化失败！");
    case -6: return QString::fromUtf8("编码时系统资源不足，文件转化失败！");
    case -7: return QString::fromUtf8("编码参数错误");
    default: return {};
    }
}

void 转换点击(转换控件 &控件, platform::MessageBoxes &消息框, platform::FileDialogs &文件对话框,
             convert::ConversionService &转换服务)
{
    platform::Window *主窗口 = 控件.窗口_主界面;
    platform::FileDialog &对话框 = *控件.通用对话框_图片转换;
    std::int32_t 结果 = 0;

    if (!选中的格式(控件)) {
        主窗口->setAlwaysOnTop(false);
        消息框.show(主窗口, QString::fromUtf8("请选择一个图片转化的格式！"), QString::fromUtf8("错误"));
        主窗口->setAlwaysOnTop(true);
        return;
    }

    if (!文件对话框.show(主窗口, 对话框))
        return;
    // Copied now, because the same dialog is reused for the destination and its fileName is
    // cleared below.
    const QString 源文件 = 对话框.fileName;

    对话框.mode = platform::FileDialog::Mode::Save;
    对话框.fileName = QString();

    // The dereference relies on the check at the top: a format button must still be on.
    const 格式 &行 = *选中的格式(控件);
    对话框.defaultExtension = QString::fromLatin1(行.扩展名);
    if (文件对话框.show(主窗口, 对话框)) {
        if (!检查文件可用(对话框.fileName)) {
            消息框.show(主窗口, QString::fromUtf8("文件被占用！保存失败"));
            对话框.mode = platform::FileDialog::Mode::Open;
            return;
        }
        const QString 目标文件 = 对话框.fileName;
        // The window keeps painting while a large picture converts; clicks
        // meanwhile are dropped, and the command goes on only afterwards.
        platform::runWhileBusy(主窗口, [&] { 结果 = 行.操作(转换服务, 源文件, 目标文件); });
    }

    主窗口->setAlwaysOnTop(false);
    const QString 消息 = 转换结果消息(结果);
    // Codes without a text, such as -5, show no box at all.
    if (!消息.isEmpty())
        消息框.show(主窗口, 消息);
    主窗口->setAlwaysOnTop(true);
    对话框.mode = platform::FileDialog::Mode::Open;
}

} // namespace qorv
