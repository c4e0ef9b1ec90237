// Before the press, the window under the pointer is outlined on the frozen
// screen; a click takes it whole, Tab and the wheel step to the one beneath
// and then to the monitor.
#include "capture/capture.h"
#include "capture/window_pick.h"

#include "platform/screen.h"
#include "platform/window_list.h"
#include "shared/values.h"
#include "widgets/canvas.h"
#include "widgets/window.h"

#include <cmath>

namespace qorv {
namespace {

// Two logical pixels wide, inside the rectangle that a click would take, so
// that it shows also for a window that fills the desktop.
int 框线宽(double 缩放)
{
    return std::max(2, int(std::lround(2 * 缩放)));
}

bool 可点选(const 截图环境 &e)
{
    return !e.值.拖动中 && !e.值.已截取 && !e.调整;
}

} // namespace

void 记下窗口(截图环境 &e)
{
    e.窗口框.clear();
    e.指针下.clear();
    e.指针下层 = 0;
    if (!e.窗口列表)
        return;
    // The main window has just been hidden, but the window manager may not
    // have taken it off its list yet; the capture's own windows are not
    // shown yet.
    const WId 主 = e.主.窗口_主界面 ? e.主.窗口_主界面->winId() : 0;
    const QPoint corner = e.屏幕.desktop().topLeft();
    for (const QRect &w : e.窗口列表->stackedWindows(主))
        e.窗口框.push_back(w.translated(-corner));
}

std::optional<QRect> 点选区域(const 截图环境 &e)
{
    if (e.指针下.empty())
        return std::nullopt;
    return e.指针下[size_t(std::clamp(e.指针下层, 0, int(e.指针下.size()) - 1))];
}

bool 跟随指针点选(截图环境 &e, std::optional<QPoint> 位置)
{
    if (!可点选(e))
        return false;
    std::vector<QRect> 新 = 指针下的区域(e.窗口框, 窗口中的监视器(e), 窗口中的指针(e, 位置), 冻结桌面(e));
    if (新 == e.指针下)
        return false;
    // Another stack under the pointer: start from its top again.
    e.指针下 = std::move(新);
    e.指针下层 = 0;
    return true;
}

bool 换点选层(截图环境 &e, int 步, bool 循环)
{
    if (!可点选(e))
        return false;
    跟随指针点选(e);
    const int 层 = 换层(e.指针下层, 步, int(e.指针下.size()), 循环);
    if (层 != e.指针下层) {
        e.指针下层 = 层;
        更新叠加层(e);
    }
    return true;
}

void 更新窗口框(截图环境 &e, bool 显示)
{
    const auto 区域 = 显示 && 可点选(e) ? 点选区域(e) : std::nullopt;
    if (!区域) {
        for (platform::Canvas *c : e.截屏.窗口框)
            if (c)
                c->hide();
        return;
    }
    const QRect r = *区域;
    const int 宽 = 框线宽(截屏缩放(e));
    const int w = std::min(宽, r.width()), h = std::min(宽, r.height());
    const QRect 边[4] = {QRect(r.left(), r.top(), r.width(), h), QRect(r.left(), r.bottom() - h + 1, r.width(), h),
                         QRect(r.left(), r.top(), w, r.height()), QRect(r.right() - w + 1, r.top(), w, r.height())};
    for (size_t i = 0; i < e.截屏.窗口框.size(); ++i) {
        platform::Canvas *c = e.截屏.窗口框[i];
        if (!c)
            continue;
        if (c->pixelGeometry() != 边[i])
            c->setPixelGeometry(边[i]);
        c->show();
    }
}

} // namespace qorv
