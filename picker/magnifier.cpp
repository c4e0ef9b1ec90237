#include "picker/magnifier.h"

#include "picker/controls.h"
#include "picker/frozen_pick.h"
#include "picker/magnifier_maths.h"
#include "picker/pick_mode.h"
#include "platform/screen.h"
#include "shared/values.h"
#include "widgets/canvas.h"
#include "widgets/window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVariant>

namespace qorv {

void 画放大图(platform::Canvas &画板, const platform::ScreenSource &屏幕, QPoint 指针, int 倍数)
{
    const QSize 画板大小 = 画板.size();
    const QPoint 偏移 = 放大图偏移(指针, 画板大小, 倍数);
    const QRect 区域 = 可见屏幕区域(偏移, 画板大小, 屏幕.desktop(), 倍数);
    if (区域.isEmpty())
        return;
    // A few hundred pixels instead of the whole screen, twenty times a second.
    // The picture lives only for this drawing.
    const QImage 图 = 屏幕.grab(区域);
    if (图.isNull())
        return;
    // Placed where the enlarged whole screen would put these pixels; the size
    // follows what was handed back in case the screen shrank meanwhile.
    画板.drawPicture(图, 偏移.x() + 区域.x() * 倍数, 偏移.y() + 区域.y() * 倍数, 图.width() * 倍数,
                     图.height() * 倍数);
}

void 画放大图_整屏(platform::Canvas &画板, const platform::ScreenSource &屏幕, QPoint 指针, int 倍数)
{
    const QImage 图 = 屏幕.grabAll();
    const QPoint 偏移 = 放大图偏移(指针, 画板.size(), 倍数);
    const QRect 桌面 = 屏幕.desktop();
    const QSize 大小 = 放大图大小(桌面.size(), 倍数);
    画板.drawPicture(图, 偏移.x() + 桌面.x() * 倍数, 偏移.y() + 桌面.y() * 倍数, 大小.width(), 大小.height());
}

void 设置标签背景色(QLabel &标签, 颜色值 c)
{
    // The skin is a style sheet that paints every widget's background, so a
    // palette colour would never show; a style sheet of the label's own
    // would, but re-styling it costs more than the rest of a tick together.
    // A patch of the colour stretched over the inside of its frame shows the
    // same.
    static const char *const 已显示 = "qorvinel-colour";
    const QVariant 显示 = 标签.property(已显示);
    if (显示.isValid() && 显示.toUInt() == c && !标签.pixmap().isNull())
        return;
    QPixmap 色(1, 1);
    色.fill(转QColor(c));
    标签.setScaledContents(true);
    标签.setPixmap(色);
    标签.setProperty(已显示, uint(c));
}

void 时钟_取色周期(程序值 &值, const platform::ScreenSource &实时屏幕, 取色控件 &c, 放大图画法 画法)
{
    const platform::ScreenSource &屏幕 = 取色画面(c, 实时屏幕);
    值.放大倍数 = 5;
    const QPoint 指针 = 屏幕.pointer();
    // Without Alt+A the title also tells how pick mode ends.
    c.窗口_主界面->setWindowTitle(值.热键缺失 ? 坐标标题(指针) + QStringLiteral("  ") + 热键缺失提示 : 坐标标题(指针));

    platform::Canvas &画板 = *c.画板_大图;
    画法(画板, 屏幕, 指针, 值.放大倍数);

    // Read before the crosshair is drawn: the hair passes through this pixel
    // but must never colour the reading.
    const QPoint 点 = 取色点(画板.size());
    const 颜色值 C = 画板.pixel(点.x(), 点.y());
    c.编辑框_颜色值->setText(颜色值文本(C));

    画板.setPenColour(十字线颜色);
    画板.setPenStyle(Qt::SolidLine);
    const QPoint 中 = 取色点(画板.size());
    画板.drawLine(中.x(), 0, 中.x(), 画板.height());
    画板.drawLine(0, 中.y(), 画板.width(), 中.y());

    const 颜色分量 分量 = 拆分颜色(C);
    c.编辑框_红色->setText(QString::number(分量.红));
    c.编辑框_绿色->setText(QString::number(分量.绿));
    c.编辑框_蓝色->setText(QString::number(分量.蓝));

    c.标签_色块->setVisible(true);
    设置标签背景色(*c.标签_色块, C);
}

} // namespace qorv
