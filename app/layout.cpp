#include "capture/markup_toolbar.h"
#include "app/layout.h"

#include "widgets/canvas.h"
#include "widgets/feedback_label.h"
#include "widgets/period_timer.h"
#include "widgets/tray.h"
#include "widgets/window.h"

#include <QButtonGroup>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

namespace qorv {
namespace {

// `container` becomes the parent and owns the control; `left` and `top` count from its corner.
// `name` must be UTF-8, and it is also what style sheet selectors such as `#标签_尺寸` match.
template <typename T>
T *place(QWidget *container, const char *name, int left, int top, int width, int height)
{
    auto *w = new T(container);
    w->setObjectName(QString::fromUtf8(name));
    // Screen readers (and our end-to-end tests) tell controls apart by it.
    w->setAccessibleDescription(w->objectName());
    w->setGeometry(left, top, width, height);
    return w;
}

QLabel *label(QWidget *c, const char *name, int l, int t, int w, int h, const char *text, bool bold)
{
    auto *lbl = place<QLabel>(c, name, l, t, w, h);
    lbl->setText(QString::fromUtf8(text));
    if (bold) {
        QFont f = 粗体();
        // The narrow letter labels were drawn for a face whose bold letters
        // are narrower than ours: squeeze the letters rather than cut them.
        const int advance = QFontMetrics(f).horizontalAdvance(lbl->text());
        // Stretch is a percentage of the normal width: a letter 10 pixels wide in a label of 8
        // gives 8 * 100 / 10 = 80. The floor of 50 keeps letters legible, so text more than twice
        // too wide can still be cut. An advance of 0 never reaches the division.
        if (advance > w)
            f.setStretch(qMax(50, w * 100 / advance));
        lbl->setFont(f);
    }
    lbl->setFocusPolicy(Qt::NoFocus);
    return lbl;
}

// `align` gives the horizontal part only; vertical centring is added here.
QLineEdit *edit(QWidget *c, const char *name, int l, int t, int w, int h, Qt::Alignment align)
{
    auto *e = place<QLineEdit>(c, name, l, t, w, h);
    e->setAlignment(align | Qt::AlignVCenter);
    e->setFocusPolicy(Qt::StrongFocus);
    return e;
}

QPushButton *button(QWidget *c, const char *name, int l, int t, int w, int h, const char *text)
{
    auto *b = place<QPushButton>(c, name, l, t, w, h);
    b->setText(QString::fromUtf8(text));
    b->setFocusPolicy(Qt::StrongFocus);
    b->setAutoDefault(false);
    return b;
}

// `format` serves twice, as the visible text and as the end of the object name ("JPG" gives
// 单选框JPG). It is read as Latin-1 for the text and as UTF-8 for the name, so keep it to ASCII.
QRadioButton *radio(QButtonGroup *group, QWidget *c, const char *format, int l, int t, int w)
{
    const QByteArray name = QByteArray("单选框") + format;
    auto *r = place<QRadioButton>(c, name.constData(), l, t, w, 24);
    r->setText(QString::fromLatin1(format));
    r->setFocusPolicy(Qt::StrongFocus);
    group->addButton(r);
    return r;
}

// The page has no parent until addTab, which hands it to the tab widget. Each call appends, so the
// order of calls is the order of the tabs.
QWidget *page(QTabWidget *tabs, const char *name, const char *caption)
{
    auto *p = new QWidget;
    p->setObjectName(QString::fromUtf8(name));
    tabs->addTab(p, QString::fromUtf8(caption));
    return p;
}

void 建立取色页(主界面 &ui, QWidget *p)
{
    取色控件 &c = ui.取色;
    c.窗口_主界面 = ui.窗口_主界面;
    c.画板_大图 = place<platform::Canvas>(p, "画板_大图", 21, 9, 152, 104);
    c.画板_大图->setThinBorder(true);
    // Under a pointer at rest each tick draws what the canvas shows already.
    c.画板_大图->setRepaintsOnlyChanges(true);
    c.反馈 = place<platform::FeedbackLabel>(p, "反馈", 152, 6, 24, 24);
    c.反馈->setText(QString::fromUtf8("反馈"));
    c.反馈->setVisible(false);
    label(p, "标签_颜色", 24, 120, 43, 24, "颜色值:", true);
    c.编辑框_颜色值 = edit(p, "编辑框_颜色值", 73, 119, 64, 24, Qt::AlignLeft);
    c.标签_色块 = label(p, "标签_色块", 145, 119, 24, 24, "", false);
    c.标签_色块->setFrameStyle(QFrame::Box | QFrame::Plain);
    c.标签_色块->setLineWidth(1);
    c.标签_色块->setAutoFillBackground(true);
    c.标签_色块->setVisible(false);
    label(p, "标签_R", 25, 155, 8, 16, "R", true);
    c.编辑框_红色 = edit(p, "编辑框_红色", 39, 152, 32, 24, Qt::AlignHCenter);
    label(p, "标签_G", 78, 156, 10, 16, "G", true);
    c.编辑框_绿色 = edit(p, "编辑框_绿色", 92, 151, 32, 24, Qt::AlignHCenter);
    label(p, "标签_B", 126, 156, 6, 16, "B", true);
    c.编辑框_蓝色 = edit(p, "编辑框_蓝色", 137, 151, 32, 24, Qt::AlignHCenter);
    c.按钮_开始 = button(p, "按钮_开始", 41, 183, 112, 32, "开始取色");
    // What a screen reader says for each: its visible meaning, not its name.
    c.编辑框_颜色值->setAccessibleName(QString::fromUtf8("颜色值"));
    c.编辑框_红色->setAccessibleName(QString::fromUtf8("红色"));
    c.编辑框_绿色->setAccessibleName(QString::fromUtf8("绿色"));
    c.编辑框_蓝色->setAccessibleName(QString::fromUtf8("蓝色"));
    c.画板_大图->setAccessibleName(QString::fromUtf8("放大镜"));
    c.标签_色块->setAccessibleName(QString::fromUtf8("色块"));
}

void 建立转换页(主界面 &ui, QWidget *p)
{
    转换控件 &c = ui.转换;
    c.窗口_主界面 = ui.窗口_主界面;
    // The radio buttons and the convert button are children of this box, so their positions count
    // from its corner, not the page's.
    auto *box = place<QGroupBox>(p, "分组框_图片格式转换", 10, 7, 176, 208);
    box->setTitle(QString::fromUtf8("图片格式转换"));
    box->setFocusPolicy(Qt::NoFocus);
    // One group: turning one on turns the others off. None is on at start.
    auto *group = new QButtonGroup(box);
    group->setObjectName(QStringLiteral("格式组"));
    group->setExclusive(true);
    c.单选框JPG = radio(group, box, "JPG", 34, 20, 42);
    c.单选框BMP = radio(group, box, "BMP", 34, 51, 42);
    c.单选框TIF = radio(group, box, "TIF", 34, 82, 42);
    c.单选框PNG = radio(group, box, "PNG", 34, 113, 42);
    c.单选框PPM = radio(group, box, "PPM", 34, 144, 42);
    c.单选框PGM = radio(group, box, "PGM", 105, 20, 38);
    c.单选框PBM = radio(group, box, "PBM", 105, 51, 38);
    c.单选框PCX = radio(group, box, "PCX", 105, 82, 38);
    c.单选框PIC = radio(group, box, "PIC", 105, 113, 38);
    c.单选框SGI = radio(group, box, "SGI", 105, 144, 38);
    c.按钮_转换 = button(box, "按钮_转换", 54, 178, 72, 24, "转换");
    ui.通用对话框_图片转换 = platform::FileDialog{};
    ui.通用对话框_图片转换.mode = platform::FileDialog::Mode::Open;
    ui.通用对话框_图片转换.filter = QString::fromUtf8("(图片文件)|*.*");
    // This points into `ui` itself. Copying or moving the record after this would leave the
    // pointer at the old one.
    c.通用对话框_图片转换 = &ui.通用对话框_图片转换;
}

void 建立关于页(主界面 &ui, QWidget *p, const QString &email)
{
    auto *box = place<QGroupBox>(p, "分组框1", 15, 7, 168, 208);
    box->setTitle(QStringLiteral("关于Qorvinel"));
    box->setFocusPolicy(Qt::NoFocus);
    ui.标签_关于我 = place<QLabel>(box, "标签_关于我", 13, 33, 144, 120);
    // Plain text keeps the address as typed: characters such as < and > are not taken for markup,
    // and the line breaks and leading spaces stay.
    ui.标签_关于我->setTextFormat(Qt::PlainText);
    ui.标签_关于我->setText(关于文本(email));
    ui.标签_关于我->setWordWrap(true);
    ui.标签_关于我->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ui.标签_关于我->setFocusPolicy(Qt::NoFocus);
    ui.软件制作 = button(box, "软件制作", 35, 158, 96, 24, "软件制作");
}

// A capture window: no frame, no title, on top, closed by Esc.
// `extra`: flags of its own, set before the native window is made (a flag
// changed later makes it anew and loses what was asked of it natively).
platform::Window *无框窗口(const char *name, const QRect &geometry, Qt::WindowFlags extra = {})
{
    auto *w = new platform::Window;
    w->setObjectName(QString::fromUtf8(name));
    w->setWindowTitle(QString());
    w->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | extra);
    w->setAlwaysOnTop(true);
    w->setEscCloses(true);
    w->setGeometry(geometry);
    // A capture is a moment, not a program window: no taskbar or pager entry.
    w->setSkipTaskbar();
    return w;
}

} // namespace

QFont 粗体()
{
    QFont f(QString::fromUtf8("宋体"));
    // Pixels rather than points: the controls have fixed pixel sizes, and a point size would grow
    // with the screen's resolution setting and overrun them.
    f.setPixelSize(12);
    f.setWeight(QFont::Bold);
    f.setItalic(false);
    f.setUnderline(false);
    return f;
}

// `email` follows the last label directly, with no space or line break between.
QString 关于文本(const QString &email)
{
    return QString::fromUtf8("    本软件供所有人免费使用。\r\n"
                             "\r\n"
                             "    如果您对该软件有任何建议或意见请联系我：\r\n"
                             "    \r\n"
                             "Email：")
        + email;
}

void 建立主界面(主界面 &ui, const QString &email)
{
    auto *w = new platform::Window;
    w->setObjectName(QString::fromUtf8("窗口_主界面"));
    w->setWindowTitle(QStringLiteral("Qorvinel"));
    w->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                      | Qt::WindowStaysOnTopHint);
    w->setAlwaysOnTop(true);
    w->setEscCloses(true);
    w->setFixedOuterSize({主界面宽, 主界面高});
    w->move(50, 50);
    ui.窗口_主界面 = w;

    ui.选择夹_转换 = place<QTabWidget>(w, "选择夹_转换", 8, 6, 195, 244);
    ui.选择夹_转换->setFocusPolicy(Qt::NoFocus);
    ui.选择夹_转换->tabBar()->setFocusPolicy(Qt::NoFocus);
    ui.选择夹_转换->setUsesScrollButtons(false);
    ui.选择夹_转换->tabBar()->setExpanding(false);

    ui.取色.时钟_取色 = new platform::PeriodTimer(w);
    ui.取色.时钟_取色->setObjectName(QString::fromUtf8("时钟_取色"));
    ui.取色.时钟_取色->setPeriod(0);

    建立取色页(ui, page(ui.选择夹_转换, "页_取色", "取色"));

    QWidget *shot = page(ui.选择夹_转换, "页_截图", "截图");
    ui.截图.窗口_主界面 = w;
    ui.截图.按钮_截图 = button(shot, "按钮_截图", 29, 42, 136, 136, "截图");
    ui.截图.托盘图标 = new platform::TrayIcon(w);
    ui.截图.托盘图标->setObjectName(QStringLiteral("托盘图标"));
    ui.截图.动作_截取上次区域 = ui.截图.托盘图标->addMenuEntry(QString::fromUtf8("截取上次区域"));
    ui.截图.动作_截取上次区域->setObjectName(QString::fromUtf8("动作_截取上次区域"));

    建立转换页(ui, page(ui.选择夹_转换, "页_转换", "转换"));
    建立关于页(ui, page(ui.选择夹_转换, "页_关于", "关于"), email);
    ui.选择夹_转换->setCurrentIndex(0);
}

全屏窗口控件 建立全屏窗口()
{
    全屏窗口控件 c;
    // The keyboard belongs to the selection window above it. Where the
    // capture is one native window per monitor, the window system focuses
    // each one as it maps it, the frozen screen's first: those would take
    // the keyboard from the selection window (and keys on a window the
    // selection window's modal load blocks are lost).
    c.窗口_全屏 = 无框窗口("窗口_全屏", QRect(50, 50, 110, 95), Qt::WindowDoesNotAcceptFocus);
    c.画板_全屏画板 = place<platform::Canvas>(c.窗口_全屏, "画板_全屏画板", 7, 7, 33, 33);
    c.画板_全屏画板->setThinBorder(false);
    return c;
}

静止窗口控件 建立静止窗口()
{
    静止窗口控件 c;
    c.窗口_静止画面 = 无框窗口("窗口_静止画面", QRect(50, 50, 110, 95));
    // Esc ends pick mode instead (bound with the picker's events).
    c.窗口_静止画面->setEscCloses(false);
    c.画板_静止画面 = place<platform::Canvas>(c.窗口_静止画面, "画板_静止画面", 0, 0, 33, 33);
    c.画板_静止画面->setThinBorder(false);
    return c;
}

截屏窗口控件 建立截屏窗口()
{
    截屏窗口控件 c;
    c.窗口_截屏 = 无框窗口("窗口_截屏", QRect(50, 50, 305, 262));
    QPalette pal = c.窗口_截屏->palette();
    pal.setColor(QPalette::Window, Qt::black);
    c.窗口_截屏->setPalette(pal);
    c.窗口_截屏->setAutoFillBackground(true);
    // Black whatever the skin gives every other widget: the overlay's colour
    // is what dims the frozen screen. Only this window, not its dialogs.
    c.窗口_截屏->setStyleSheet(QString::fromUtf8("QWidget#窗口_截屏 { background-color: #000000; }"));
    c.画板_截屏 = place<platform::Canvas>(c.窗口_截屏, "画板_截屏", 16, 16, 56, 56);
    c.画板_截屏->setThinBorder(true);
    c.画板_截屏->setBackgroundColour(颜色(0xEC, 0xEC, 0xEC));
    c.画板_截屏->clearPicture();
    c.画板_截屏->setVisible(false);
    for (auto &handle : c.手柄) {
        handle = place<platform::Canvas>(c.窗口_截屏, "画板_手柄", 0, 0, 1, 1);
        handle->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Half of it lies over the selection, which shows there at any scale.
        handle->setSeeThroughEdges(true);
        handle->setVisible(false);
    }
    // Where a click would take a whole window: an outline in a blue that
    // stands out on light and dark windows alike.
    for (auto &edge : c.窗口框) {
        edge = place<platform::Canvas>(c.窗口_截屏, "画板_窗口框", 0, 0, 1, 1);
        edge->setAttribute(Qt::WA_TransparentForMouseEvents);
        edge->setSeeThroughEdges(true);
        edge->setBackgroundColour(颜色(0x1E, 0x90, 0xFF));
        edge->clearPicture();
        edge->setVisible(false);
    }
    c.标签_尺寸 = place<QLabel>(c.窗口_截屏, "标签_尺寸", 0, 0, 1, 1);
    c.标签_尺寸->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Light on dark whatever the skin gives labels, readable over any picture.
    c.标签_尺寸->setStyleSheet(QString::fromUtf8(
        "QLabel#标签_尺寸 { background-color: #202020; color: #ffffff; padding: 1px 4px; }"));
    c.标签_尺寸->setVisible(false);
    c.画板_放大镜 = place<platform::Canvas>(c.窗口_截屏, "画板_放大镜", 0, 0, 1, 1);
    c.画板_放大镜->setAttribute(Qt::WA_TransparentForMouseEvents);
    c.画板_放大镜->setVisible(false);
    c.工具栏 = new MarkupBar(c.窗口_截屏);
    c.工具栏->setVisible(false);
    c.通用对话框_保存图片 = std::make_shared<platform::FileDialog>();
    c.通用对话框_保存图片->mode = platform::FileDialog::Mode::Save;
    c.通用对话框_保存图片->title = QString::fromUtf8("请选择图片保存位置");
    c.通用对话框_保存图片->filter = QStringLiteral("(*.bmp)|*.bmp|(*.png)|*.png|(*.jpg)|*.jpg;*.jpeg");
    c.通用对话框_保存图片->defaultExtension = QStringLiteral(".bmp");
    return c;
}

} // namespace qorv
