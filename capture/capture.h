#pragma once
// What the capture handlers work on: the program-wide values, the services
// they use, the main window's controls and the two windows of the capture in
// progress (null outside a capture).
#include "capture/controls.h"
#include "capture/markup.h"
#include "capture/selection_edit.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qorv::platform {
struct FileDialog;
class ScreenSource;
class MessageBoxes;
class FileDialogs;
class Clipboard;
class WindowList;
} // namespace qorv::platform
namespace qorv::ocr {
class TextReader;
} // namespace qorv::ocr

namespace qorv {
struct 程序值;

// Readings given up on (Esc, the time limit) go on until the engine notices
// that they were told to stop. What holds them waits for them when it goes,
// so that none is still reading while the program ends.
class 未完的识别
{
public:
    未完的识别() = default;
    未完的识别(未完的识别 &&) = default;
    未完的识别 &operator=(未完的识别 &&) = default;
    ~未完的识别()
    {
        for (const QPointer<QThread> &worker : workers_)
            if (worker)
                worker->wait();
    }
    void 留下(QThread *worker)
    {
        // Those done by now have deleted themselves.
        std::erase_if(workers_, [](const QPointer<QThread> &w) { return w.isNull(); });
        workers_.emplace_back(worker);
    }

private:
    std::vector<QPointer<QThread>> workers_;
};

struct 截图环境 {
    程序值 &值;
    platform::ScreenSource &屏幕;
    platform::MessageBoxes &消息框;
    platform::FileDialogs &文件对话框;
    截图控件 &主;
    // Build a capture window as laid out, with its events bound to the
    // handlers below; not shown yet.
    std::function<全屏窗口控件()> 建立全屏窗口;
    std::function<截屏窗口控件()> 建立截屏窗口;
    全屏窗口控件 全屏;
    截屏窗口控件 截屏;
    // The screen went away while the capture was still freezing it.
    bool 屏幕已失去 = false;
    platform::Clipboard *剪贴板 = nullptr;
    // The picture as the bytes of a file of the format named ("png", "jpg");
    // empty when it cannot be written so. BMP is the canvas's own.
    std::function<QByteArray(const QImage &, const QByteArray &格式)> 编码图片;
    // A handle or the inside of the selection being dragged.
    std::optional<选区拖动> 调整;
    // The marks on the selection and the mark-up tool in hand.
    标注状态 标注;
    // Reads the text in a selection; null where there is none.
    std::shared_ptr<ocr::TextReader> 文字识别;
    // A reading of the selection's text is under way.
    bool 识别中 = false;
    未完的识别 放弃的识别;
    // A reading still going after this long is given up.
    int 识别时限毫秒 = 30000;
    // The other programs' windows; null where none are known.
    platform::WindowList *窗口列表 = nullptr;
    // Their frames as stacked when the capture froze the screen, topmost
    // first, counted from the desktop's corner.
    std::vector<QRect> 窗口框;
    // What a click would take where the pointer is (指针下的区域), and the
    // layer of it that Tab or the wheel has stepped to.
    std::vector<QRect> 指针下;
    int 指针下层 = 0;
    // The drag has gone 3 device pixels or more from its start: its release
    // is no click, wherever it comes.
    bool 已拖开 = false;
    // The last selection of this run, in screen coordinates; the selection
    // the capture being opened starts with.
    std::optional<QRect> 上次选区;
    std::optional<QRect> 预选区;
};

// The frozen desktop in device pixels (what a selection may cover), the
// capture window's device pixels per logical unit, and the monitors counted
// from the desktop's corner as the selection is.
QRect 冻结桌面(const 截图环境 &e);
double 截屏缩放(const 截图环境 &e);
std::vector<QRect> 窗口中的监视器(const 截图环境 &e);
// Whether a complete selection is on the screen.
bool 有选区(const 截图环境 &e);

// The program's own 32x32 icon, as the bytes of an icon file.
inline constexpr char 程序图标文件[] = ":/qorvinel.ico";

// Capture windows: opening, stacking, teardown, the tray icon.
void 按钮_截图点击(截图环境 &e);
void 窗口_全屏创建(截图环境 &e);
void 窗口_截屏创建(截图环境 &e);
void 窗口_截屏即将销毁(截图环境 &e);
void 窗口_全屏即将销毁(截图环境 &e);
void 托盘图标事件(截图环境 &e, int operationCode);
// The screen became unavailable. While the capture is still freezing it, it
// ends before any window covers the screen; once frozen it goes on, since it
// needs nothing more from the screen.
void 屏幕不可用_截图(截图环境 &e);
// Back to no selection: both flags cleared, the selection canvas emptied,
// shrunk to 1x1 and hidden. Its position stays.
void 重置选区(截图环境 &e);

// The same region again: a capture that opens with the last selection of
// this run made (a plain capture while there is none yet).
void 截取上次区域(截图环境 &e);

// One click for a whole window: the windows stacked when the screen froze
// (read as it settles), what a click takes under the pointer, Tab's or the
// wheel's step to the layer beneath (false where a selection or drag leaves
// no room for it), and its outline on the dimmed screen.
void 记下窗口(截图环境 &e);
std::optional<QRect> 点选区域(const 截图环境 &e);
// True when what lies under the pointer (or `位置`) changed.
bool 跟随指针点选(截图环境 &e, std::optional<QPoint> 位置 = std::nullopt);
bool 换点选层(截图环境 &e, int 步, bool 循环);
void 更新窗口框(截图环境 &e, bool 显示);

// Rubber band, on 窗口_截屏, in its client coordinates: screen coordinates
// counted from the desktop's corner. A press or release happened at `pos`,
// its event's own position: the pointer may be far on by the time it is
// handled (a quick flick, a busy moment), and asking for it then would start
// or end the drag there.
void 窗口_截屏左键按下(截图环境 &e, QPoint pos);
void 窗口_截屏鼠标移动(截图环境 &e);
void 窗口_截屏左键放开(截图环境 &e, QPoint pos);
// Captures the pointer for 窗口_截屏 and answers its position there.
QPoint 取拖动位置(截图环境 &e);
// The pointer in 窗口_截屏's client coordinates. Each call asks the server
// (a round trip); with `已读`, the position a caller read already, it asks
// only when there is none.
QPoint 窗口中的指针(const 截图环境 &e);
QPoint 窗口中的指针(const 截图环境 &e, std::optional<QPoint> 已读);
// Copies onto 画板_截屏 the frozen pixels of the rectangle it covers.
void 刷新选区(截图环境 &e);

// Correcting a selection, and what the dimmed screen shows besides it.
// A left press at `位置` (its event's position, in 窗口_截屏's client
// coordinates) on the selection (画板_截屏) or on a handle: a drag that
// moves or resizes it, or a mark with a tool in hand; elsewhere nothing.
void 选区左键按下(截图环境 &e, QPoint 位置);
// A key on 窗口_截屏; true when it was one of the capture's keys.
bool 窗口_截屏按键(截图环境 &e, int 键, Qt::KeyboardModifiers 修饰);
// The selection becomes `选区` (clamped to the frozen desktop); it is
// complete afterwards as after a release, without the release's message.
void 设置选区(截图环境 &e, const QRect &选区);
// The magnifier, the size readout and the handles as the state asks.
void 更新叠加层(截图环境 &e);
// A pointer move while a handle or the inside is dragged; a move with no
// drag at all (the magnifier follows, the pointer shape says what a press
// would do).
void 窗口_截屏调整移动(截图环境 &e);
void 窗口_截屏空闲移动(截图环境 &e);
// Ends a drag of a handle or the inside, at the release's `位置` (where
// there is no release, where the pointer is); false when there was none.
bool 窗口_截屏调整放开(截图环境 &e, std::optional<QPoint> 位置 = std::nullopt);

// Saving, on a double-click of 画板_截屏 (unless the select tool takes it to
// edit a text mark), on Ctrl+S or the bar's 保存.
void 画板_截屏双击(截图环境 &e);
// A picture as the bytes of a 24-bit BMP file, as the capture saves them.
QByteArray 位图文件(const QImage &图);
// Ctrl+C on 窗口_截屏: the selection goes to the clipboard instead of a file,
// and the capture ends as after a save.
void 窗口_截屏复制(截图环境 &e);
// Ctrl+T: the selection stays on the screen as a picture of its own, and the
// capture ends as after a save.
void 窗口_截屏钉住(截图环境 &e);
// Ctrl+Shift+O or the bar's 识别文字: the text in the selection's frozen
// pixels (the marks left out) is read on a worker thread, with the busy
// cursor; Esc gives up on it, and so does a reading still going after 30 s.
// The text goes to the clipboard and into the window 识别结果 beside where
// the selection was, and the capture ends as after a copy.
void 识别选区文字(截图环境 &e);
// Loads the reader's data in the background once a capture opens; and
// whether the bar's button can be used, and why not.
void 准备文字识别(截图环境 &e);
// The capture ends once its picture is kept: the frozen screen goes first,
// then the selection window, whose destruction runs the teardown.
void 结束截图(截图环境 &e);
// A picture pinned where it was taken from, until it is closed or the
// program ends; its menu copies it, saves it or closes it.
void 钉住图片(截图环境 &e, const QImage &图, const QRect &位置);

// Where the save dialog points: the picture written in the format the name
// asks for (PNG, JPEG, else BMP by `bmp`), through the destination check and
// a file that replaces the destination whole. Messages for failures; on
// success `写好后` runs while the new file is still open and locked. False
// when cancelled or failed.
bool 保存图片(截图环境 &e, QWidget *parent, platform::FileDialog &dialog, const QImage &图,
              const std::function<QByteArray()> &bmp, const std::function<void()> &写好后);

} // namespace qorv
