#include "picker/frozen_pick.h"

#include "platform/window_effects.h"
#include "widgets/canvas.h"
#include "widgets/window.h"

#include <QPushButton>

namespace qorv {

bool 冻结屏幕(platform::ScreenSource &屏幕, 取色控件 &c)
{
    // Out of the picture: a still copy of the main window left behind where
    // it was would be picked from as if it were the screen. It comes back to
    // its place (then goes to its corner) as soon as the picture is taken.
    platform::Window *主 = c.窗口_主界面;
    const bool 藏起 = 主 && 主->isVisible();
    if (藏起) {
        主->hide();
        platform::waitForScreenToSettle(100);
    }
    QImage 图 = 屏幕.stillPicture();
    if (藏起)
        主->show();
    if (图.isNull())
        return false;
    auto s = std::make_shared<静止取色>();
    s->窗口 = c.建立静止窗口();
    platform::Window *w = s->窗口.窗口_静止画面;
    platform::Canvas *画板 = s->窗口.画板_静止画面;
    // Every monitor, in the screen's own pixels, as the capture covers it.
    const QRect 全屏(QPoint(0, 0), 屏幕.size());
    w->setDeviceGeometry(全屏);
    画板->setPixelGeometry(全屏);
    画板->drawPicture(图, 0, 0);
    s->画面 = std::make_unique<FrozenScreen>(std::move(图), 屏幕);
    // The main window stays above the picture (a tiling desktop may make a
    // window that fills the screen a full-screen one, over every other but
    // its own transients). Once the picture is on the screen the main window
    // takes the keyboard: Alt+A and Esc then reach us wherever the desktop
    // hands keys only to the focused window. (Shown again above, the main
    // window has just been given its own transient state anew: set after.)
    platform::keepAbove(主, w);
    w->activateWhenShown(主);
    w->show();
    c.静止 = std::move(s);
    return true;
}

void 解除冻结(取色控件 &c)
{
    if (!c.静止)
        return;
    platform::keepAbove(c.窗口_主界面, nullptr);
    if (platform::Window *w = c.静止->窗口.窗口_静止画面)
        w->destroyWindow();
    c.静止.reset();
}

const platform::ScreenSource &取色画面(const 取色控件 &c, const platform::ScreenSource &屏幕)
{
    return c.静止 ? static_cast<const platform::ScreenSource &>(*c.静止->画面) : 屏幕;
}

void 加开始提示(取色控件 &c, const QString &line)
{
    QStringList lines = c.按钮_开始->toolTip().split(u'\n', Qt::SkipEmptyParts);
    if (!lines.contains(line))
        lines << line;
    c.按钮_开始->setToolTip(lines.join(u'\n'));
}

} // namespace qorv
