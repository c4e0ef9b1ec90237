#include "picker/pick_mode.h"

#include "picker/controls.h"
#include "platform/period_timer.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "shared/values.h"

#include <QPushButton>

#include <cmath>

namespace qorv {
namespace {

// The screen width in the units of the window's position. The screen source
// counts device pixels; with a scale factor the window's left and width are
// logical, and only the logical screen width puts its right edge on the
// screen's right edge.
int 逻辑屏幕宽(const platform::Window &窗口, const platform::ScreenSource &屏幕)
{
    const double 比例 = 窗口.devicePixelRatio() > 0 ? 窗口.devicePixelRatio() : 1.0;
    return static_cast<int>(std::trunc(屏幕.size().width() / 比例));
}

} // namespace

void 调整窗口位置(platform::Window &窗口, const QString &位置, const platform::ScreenSource &屏幕)
{
    if (位置 == 左上) {
        窗口.setLeft(0);
        窗口.setTop(0);
    } else if (位置 == 右上) {
        // Negative when the window is wider than the screen; the next dodge
        // then sends it back to the left corner.
        窗口.setLeft(逻辑屏幕宽(窗口, 屏幕) - 窗口.outerWidth());
        窗口.setTop(0);
    } else if (位置 == 居中) {
        窗口.centreOnScreen();
    }
}

void 按钮_开始点击(程序值 &值, platform::ScreenSource &屏幕, 取色控件 &c)
{
    // Held once for the whole of pick mode, however often the button is hit.
    if (!值.取色中)
        屏幕.hold();
    调整窗口位置(*c.窗口_主界面, 左上, 屏幕);
    c.时钟_取色->setPeriod(50);
    值.取色中 = true;
    c.按钮_开始->setText(QStringLiteral("ALT+A键确认"));
}

void 反馈_热键(程序值 &值, platform::ScreenSource &屏幕, 取色控件 &c)
{
    if (值.取色中)
        屏幕.release();
    调整窗口位置(*c.窗口_主界面, 居中, 屏幕);
    值.取色中 = false;
    c.时钟_取色->setPeriod(0);
    c.按钮_开始->setText(QStringLiteral("开始取色"));
}

void 主界面鼠标移动(程序值 &值, const platform::ScreenSource &屏幕, 取色控件 &c)
{
    if (!值.取色中)
        return;
    // Only the left edge decides: a window the user dragged elsewhere goes to
    // the left corner, one at left 0 to the right corner from any height.
    调整窗口位置(*c.窗口_主界面, c.窗口_主界面->left() == 0 ? 右上 : 左上, 屏幕);
}

} // namespace qorv
