#include "picker/pick_mode.h"

#include "picker/controls.h"
#include "picker/frozen_pick.h"
#include "picker/placement.h"
#include "picker/pointer_keys.h"
#include "platform/screen.h"
#include "shared/values.h"
#include "widgets/period_timer.h"
#include "widgets/window.h"

#include <QPushButton>

namespace qorv {

void 调整窗口位置(platform::Window &窗口, const QString &位置, const platform::ScreenSource &屏幕)
{
    // In device pixels throughout: monitors, pointer and frame are counted
    // in the screen's own pixels, so that a corner is exact at any scale.
    const QRect 监视器 = 指针所在监视器(屏幕.monitors(), 屏幕.pointer());
    if (const auto 到 = 放置位置(位置, 窗口.deviceFrame().size(), 监视器))
        窗口.moveDeviceFrame(*到);
}

void 按钮_开始点击(程序值 &值, platform::ScreenSource &屏幕, 取色控件 &c)
{
    // Held once for the whole of pick mode, however often the button is hit;
    // or, where the desktop shows the pointer to our windows only, one still
    // picture for the whole of it. Without a picture pick mode cannot start
    // (the person has been told why).
    if (!值.取色中) {
        if (屏幕.pointerEverywhere())
            屏幕.hold();
        else if (!冻结屏幕(屏幕, c))
            return;
    }
    调整窗口位置(*c.窗口_主界面, 左上, 屏幕);
    c.时钟_取色->setPeriod(50);
    值.取色中 = true;
    c.按钮_开始->setText(QStringLiteral("ALT+A键确认"));
}

void 反馈_热键(程序值 &值, platform::ScreenSource &屏幕, 取色控件 &c)
{
    if (值.取色中 && c.静止)
        解除冻结(c);
    else if (值.取色中)
        屏幕.release();
    调整窗口位置(*c.窗口_主界面, 居中, 屏幕);
    值.取色中 = false;
    c.时钟_取色->setPeriod(0);
    c.按钮_开始->setText(QStringLiteral("开始取色"));
}

void 热键不可用(程序值 &值, 取色控件 &c)
{
    值.热键缺失 = true;
    加开始提示(c, 热键缺失提示);
}

bool 主界面按Esc(程序值 &值, platform::ScreenSource &屏幕, 取色控件 &c)
{
    // Without Alt+A the dodging window cannot be clicked and Esc would end
    // the program: Esc ends pick mode instead, as the title says. On a still
    // picture the main window holds the keyboard, and Esc ends pick mode
    // there as it does over the picture.
    if (!值.取色中 || (!值.热键缺失 && !c.静止))
        return false;
    反馈_热键(值, 屏幕, c);
    return true;
}

bool 主界面按键(程序值 &值, platform::ScreenSource &屏幕, int 键, Qt::KeyboardModifiers 修饰)
{
    if (!值.取色中)
        return false;
    const auto 步 = 指针按键步长(键, 修饰);
    if (!步)
        return false;
    // Kept on the desktop: a pointer asked past its edge would stop there
    // anyway, on some systems a pixel short of it.
    const QSize 大小 = 屏幕.size();
    const QPoint p = 屏幕.pointer() + *步;
    屏幕.movePointer(QPoint(qBound(0, p.x(), 大小.width() - 1), qBound(0, p.y(), 大小.height() - 1)));
    return true;
}

void 主界面鼠标移动(程序值 &值, const platform::ScreenSource &屏幕, 取色控件 &c)
{
    if (!值.取色中)
        return;
    // Only the left edge decides: a window the user dragged elsewhere goes to
    // the left corner, one on the left edge of the pointer's monitor (left 0
    // on a single screen) to the right corner from any height.
    const QRect 监视器 = 指针所在监视器(屏幕.monitors(), 屏幕.pointer());
    const bool 在左边 = c.窗口_主界面->deviceFrame().left() == 监视器.left();
    调整窗口位置(*c.窗口_主界面, 在左边 ? 右上 : 左上, 屏幕);
}

} // namespace qorv
