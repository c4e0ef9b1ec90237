// Every window and control as laid out: kind, container, geometry, text,
// visibility and whether Tab reaches it.
#include "app/layout.h"
#include "app/startup.h"
#include "widgets/canvas.h"
#include "widgets/feedback_label.h"
#include "widgets/period_timer.h"
#include "widgets/window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

using namespace qorv;

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

// The first cast that fits decides, and a subclass counts as its Qt base. Canvas is asked before
// the Qt classes, so it is a "canvas" whatever it derives from.
QString kindOf(QWidget *w)
{
    if (qobject_cast<platform::Canvas *>(w)) return "canvas";
    if (qobject_cast<QTabWidget *>(w)) return "tab";
    if (qobject_cast<QGroupBox *>(w)) return "group";
    if (qobject_cast<QRadioButton *>(w)) return "radio";
    if (qobject_cast<QPushButton *>(w)) return "button";
    if (qobject_cast<QLineEdit *>(w)) return "edit";
    if (qobject_cast<QLabel *>(w)) return "label";
    return "other";
}

// QAbstractButton covers push and radio buttons alike. A canvas falls through to a null string,
// which compares equal to the empty text in its row.
QString textOf(QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w)) return b->text();
    if (auto *e = qobject_cast<QLineEdit *>(w)) return e->text();
    if (auto *l = qobject_cast<QLabel *>(w)) return l->text();
    if (auto *g = qobject_cast<QGroupBox *>(w)) return g->title();
    return {};
}

// The page of the tab control a control sits on, or its direct container.
QString containerOf(QWidget *w)
{
    QWidget *p = w->parentWidget();
    return p ? p->objectName() : QString();
}

} // namespace

// One main window is built before the first test and shared by those after it, so a test that
// changes a control has to put it back before it ends.
class LayoutTest : public QObject
{
    Q_OBJECT
    主界面 ui;

private slots:
    void initTestCase()
    {
        建立主界面(ui, QStringLiteral("someone@example.org"));
        // Shown and exposed first, because Qt may put off layout, such as the size of the tab
        // pages, until a window is shown.
        ui.窗口_主界面->show();
        QVERIFY(QTest::qWaitForWindowExposed(ui.窗口_主界面));
    }
    void cleanupTestCase() { delete ui.窗口_主界面; }

    void mainWindow()
    {
        platform::Window *w = ui.窗口_主界面;
        QCOMPARE(w->objectName(), u("窗口_主界面"));
        QCOMPARE(w->windowTitle(), u("Qorvinel"));
        QCOMPARE(QRect(w->left(), w->top(), w->outerWidth(), w->outerHeight()), QRect(50, 50, 220, 291));
        QVERIFY(w->alwaysOnTop());
        QCOMPARE(w->minimumSize(), w->maximumSize()); // not resizable
        auto *timer = w->findChild<platform::PeriodTimer *>(u("时钟_取色"));
        QVERIFY(timer);
        QCOMPARE(timer->period(), 0);
    }

    void tabs()
    {
        QTabWidget *t = ui.选择夹_转换;
        QCOMPARE(t->objectName(), u("选择夹_转换"));
        QCOMPARE(t->geometry(), QRect(8, 6, 195, 244));
        QStringList pages;
        for (int i = 0; i < t->count(); ++i)
            pages << t->tabText(i);
        QCOMPARE(pages, QStringList({u("取色"), u("截图"), u("转换"), u("关于")}));
        QCOMPARE(t->currentIndex(), 0);
        // Neither Tab nor a click may give the tab control the focus.
        QCOMPARE(t->focusPolicy(), Qt::NoFocus);
        // The page area holds every control, which all lie within 215 pixels of its top.
        QVERIFY2(t->widget(0)->height() >= 215, qPrintable(QString::number(t->widget(0)->height())));
        // The widest reach is the converter group box, 10 + 176 = 186 pixels, so 190 leaves room
        // for it.
        QVERIFY(t->widget(0)->width() >= 190);
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("tabStop");

        // The name serves both as the row's title and as the object name that controls() looks up,
        // so it has to be unique in the window.
        auto row = [](const char *name, const char *kind, const char *container, QRect g, const char *text,
                      bool visible, bool tab) {
            QTest::newRow(name) << u(name) << u(kind) << u(container) << g << u(text) << visible << tab;
        };
        row("画板_大图", "canvas", "页_取色", {21, 9, 152, 104}, "", true, false);
        // It lies over the canvas's right edge, 152 to 176 against a canvas that ends at 173, and
        // starts hidden.
        row("反馈", "label", "页_取色", {152, 6, 24, 24}, "反馈", false, false);
        row("标签_颜色", "label", "页_取色", {24, 120, 43, 24}, "颜色值:", true, false);
        row("编辑框_颜色值", "edit", "页_取色", {73, 119, 64, 24}, "", true, true);
        row("标签_色块", "label", "页_取色", {145, 119, 24, 24}, "", false, false);
        row("标签_R", "label", "页_取色", {25, 155, 8, 16}, "R", true, false);
        row("编辑框_红色", "edit", "页_取色", {39, 152, 32, 24}, "", true, true);
        row("标签_G", "label", "页_取色", {78, 156, 10, 16}, "G", true, false);
        row("编辑框_绿色", "edit", "页_取色", {92, 151, 32, 24}, "", true, true);
        row("标签_B", "label", "页_取色", {126, 156, 6, 16}, "B", true, false);
        row("编辑框_蓝色", "edit", "页_取色", {137, 151, 32, 24}, "", true, true);
        row("按钮_开始", "button", "页_取色", {41, 183, 112, 32}, "开始取色", true, true);
        row("按钮_截图", "button", "页_截图", {29, 42, 136, 136}, "截图", true, true);
        row("分组框_图片格式转换", "group", "页_转换", {10, 7, 176, 208}, "图片格式转换", true, false);
        // Positions are relative to the direct container: this button at (34, 20) in a group box
        // at (10, 7) lies at (44, 27) on the page.
        row("单选框JPG", "radio", "分组框_图片格式转换", {34, 20, 42, 24}, "JPG", true, true);
        row("单选框BMP", "radio", "分组框_图片格式转换", {34, 51, 42, 24}, "BMP", true, true);
        row("单选框TIF", "radio", "分组框_图片格式转换", {34, 82, 42, 24}, "TIF", true, true);
        row("单选框PNG", "radio", "分组框_图片格式转换", {34, 113, 42, 24}, "PNG", true, true);
        row("单选框PPM", "radio", "分组框_图片格式转换", {34, 144, 42, 24}, "PPM", true, true);
        // The second column repeats the rows of the first, 31 pixels apart from 20 to 144, at x
        // 105 instead of 34.
        row("单选框PGM", "radio", "分组框_图片格式转换", {105, 20, 38, 24}, "PGM", true, true);
        row("单选框PBM", "radio", "分组框_图片格式转换", {105, 51, 38, 24}, "PBM", true, true);
        row("单选框PCX", "radio", "分组框_图片格式转换", {105, 82, 38, 24}, "PCX", true, true);
        row("单选框PIC", "radio", "分组框_图片格式转换", {105, 113, 38, 24}, "PIC", true, true);
        row("单选框SGI", "radio", "分组框_图片格式转换", {105, 144, 38, 24}, "SGI", true, true);
        row("按钮_转换", "button", "分组框_图片格式转换", {54, 178, 72, 24}, "转换", true, true);
        row("分组框1", "group", "页_关于", {15, 7, 168, 208}, "关于Qorvinel", true, false);
        row("软件制作", "button", "分组框1", {35, 158, 96, 24}, "软件制作", true, true);
    }

    void controls()
    {
        QFETCH(QString, name);
        auto *w = ui.窗口_主界面->findChild<QWidget *>(name);
        QVERIFY2(w, qPrintable(name));
        QTEST(kindOf(w), "kind");
        QTEST(containerOf(w), "container");
        QTEST(w->geometry(), "geometry");
        QTEST(textOf(w), "text");
        // Asked relative to the container, because a control on a page that is not in front, such
        // as 按钮_截图, is not visible on screen yet counts as visible here.
        QTEST(w->isVisibleTo(ui.窗口_主界面->findChild<QWidget *>(containerOf(w))), "visible");
        QFETCH(bool, tabStop);
        // Qt::TabFocus is one bit of wider policies such as StrongFocus, so the bit is tested and
        // not the whole value.
        QCOMPARE(bool(w->focusPolicy() & Qt::TabFocus), tabStop);
        // Every control lies inside its container.
        QVERIFY(w->parentWidget()->rect().contains(w->geometry()));
    }

    void boldLabels_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *n : {"标签_颜色", "标签_R", "标签_G", "标签_B"})
            QTest::newRow(n) << u(n);
    }
    void boldLabels()
    {
        QFETCH(QString, name);
        auto *l = ui.窗口_主界面->findChild<QLabel *>(name);
        QVERIFY(l);
        // pixelSize() is -1 for a font set in points, so this also demands a size that does not
        // vary with the screen's resolution.
        QCOMPARE(l->font().pixelSize(), 12);
        QCOMPARE(l->font().weight(), QFont::Bold);
        QVERIFY(!l->font().italic() && !l->font().underline());
    }

    void editAlignment()
    {
        auto align = [&](const char *n) {
            // The vertical bits are masked off; a line edit has AlignVCenter by default, which
            // would spoil a comparison with AlignLeft alone.
            return ui.窗口_主界面->findChild<QLineEdit *>(u(n))->alignment() & Qt::AlignHorizontal_Mask;
        };
        QCOMPARE(align("编辑框_颜色值"), Qt::AlignLeft);
        for (const char *n : {"编辑框_红色", "编辑框_绿色", "编辑框_蓝色"})
            QCOMPARE(align(n), Qt::AlignHCenter);
    }

    void radioButtonsAreOneGroupNoneOn()
    {
        const auto radios = ui.窗口_主界面->findChildren<QRadioButton *>();
        QCOMPARE(radios.size(), 10);
        for (auto *r : radios) {
            QVERIFY(!r->isChecked());
            QCOMPARE(r->group(), radios.first()->group());
        }
        QVERIFY(radios.first()->group()->exclusive());
        // Clicking a second button has to switch the first off, which shows that the group really
        // is exclusive.
        radios[2]->click();
        radios[5]->click();
        QVERIFY(radios[5]->isChecked() && !radios[2]->isChecked());
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for a moment to bring the shared window back to none on.
        radios.first()->group()->setExclusive(false);
        radios[5]->setChecked(false);
        radios.first()->group()->setExclusive(true);
    }

    void aboutText()
    {
        const QString t = ui.标签_关于我->text();
        // The text breaks its lines with \r\n; with a bare \n the split would give one piece
        // instead of five.
        const QStringList lines = t.split(u("\r\n"));
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines[0].startsWith(u("    ")) && lines[0].size() > 4);
        QCOMPARE(lines[1], QString());
        QCOMPARE(lines[2], u("    如果您对该软件有任何建议或意见请联系我："));
        // Unlike the second line, this blank one keeps the four-space indent.
        QCOMPARE(lines[3], u("    "));
        QCOMPARE(lines[4], u("Email：someone@example.org"));
        QVERIFY(ui.标签_关于我->wordWrap());
        QCOMPARE(ui.标签_关于我->geometry(), QRect(13, 33, 144, 120));
    }

    void converterDialogStartsInOpenMode()
    {
        const platform::FileDialog &d = ui.通用对话框_图片转换;
        QCOMPARE(d.mode, platform::FileDialog::Mode::Open);
        QCOMPARE(d.filter, u("(图片文件)|*.*"));
        QVERIFY(d.title.isEmpty() && d.fileName.isEmpty() && d.defaultExtension.isEmpty());
        // Description and pattern, parted by |, become one Qt filter, and *.* turns into *, which
        // also matches names without a dot.
        QCOMPARE(platform::qtNameFilters(d.filter), QStringList(u("(图片文件) (*)")));
    }

    void captureWindows()
    {
        // These two windows are never shown; their properties are read as built, and each is
        // deleted here by the test.
        全屏窗口控件 full = 建立全屏窗口();
        QCOMPARE(full.窗口_全屏->objectName(), u("窗口_全屏"));
        QVERIFY(full.窗口_全屏->windowTitle().isEmpty());
        QVERIFY(full.窗口_全屏->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(full.窗口_全屏->alwaysOnTop());
        QCOMPARE(full.窗口_全屏->geometry(), QRect(50, 50, 110, 95));
        QCOMPARE(full.画板_全屏画板->geometry(), QRect(7, 7, 33, 33));
        QVERIFY(!full.画板_全屏画板->thinBorder());
        delete full.窗口_全屏;

        截屏窗口控件 sel = 建立截屏窗口();
        QCOMPARE(sel.窗口_截屏->objectName(), u("窗口_截屏"));
        QVERIFY(sel.窗口_截屏->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(sel.窗口_截屏->geometry(), QRect(50, 50, 305, 262));
        QCOMPARE(sel.窗口_截屏->palette().color(QPalette::Window), QColor(Qt::black));
        QCOMPARE(sel.画板_截屏->geometry(), QRect(16, 16, 56, 56));
        QVERIFY(sel.画板_截屏->thinBorder());
        QVERIFY(!sel.画板_截屏->isVisibleTo(sel.窗口_截屏));
        // Packs to 0xECECEC, the same whichever of red and blue comes first.
        QCOMPARE(sel.画板_截屏->backgroundColour(), 颜色(0xEC, 0xEC, 0xEC));
        QCOMPARE(sel.通用对话框_保存图片->mode, platform::FileDialog::Mode::Save);
        QCOMPARE(sel.通用对话框_保存图片->title, u("请选择图片保存位置"));
        // BMP first, so the default; PNG and JPEG after it.
        QCOMPARE(sel.通用对话框_保存图片->filter, u("(*.bmp)|*.bmp|(*.png)|*.png|(*.jpg)|*.jpg;*.jpeg"));
        QCOMPARE(sel.通用对话框_保存图片->defaultExtension, u(".bmp"));
        QVERIFY(sel.通用对话框_保存图片->fileName.isEmpty());
        // Six parts between the bars make three filters; the ; in *.jpg;*.jpeg becomes a space, so
        // one JPEG entry takes both endings.
        QCOMPARE(platform::qtNameFilters(sel.通用对话框_保存图片->filter),
                 QStringList({u("(*.bmp) (*.bmp)"), u("(*.png) (*.png)"), u("(*.jpg) (*.jpg *.jpeg)")}));
        delete sel.窗口_截屏;
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Has to come before qExec, whose initTestCase builds the main window, so that the windows are
    // laid out in an application already prepared.
    准备应用程序(app);
    LayoutTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_layout.moc"
