// The magnifier tick against a scripted screen: where the enlarged screen
// lands, what the canvas keeps, the colour read and how it is shown.
#include "tst_picker.h"

#include "picker/colour_forms.h"
#include "picker/copy_colour.h"
#include "picker/magnifier.h"
#include "picker/magnifier_maths.h"
#include "picker_fixture.h"
#include "scripted_screen.h"
#include "tests/scripted_clipboard.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace qorv::test {
namespace {

constexpr QRgb 旧内容 = 0xff1234ee; // blue 0xEE occurs nowhere in 各不相同的画面
constexpr QRgb 灰 = 0xff808080;

const QImage &全屏画面()
{
    static const QImage img = 各不相同的画面({1920, 1080});
    return img;
}

int 向下整除(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// What the canvas must show after one tick: each screen pixel a 5 x 5 block
// with the pointer's pixel at the centre, untouched pixels as before, and the
// grey crosshair on top.
QImage 应有画板(const QImage &屏幕, QSize 画板, QPoint 指针, QRgb 之前)
{
    const int 左 = int(-指针.x() * 5 + 画板.width() / 2.0);
    const int 上 = int(-指针.y() * 5 + 画板.height() / 2.0);
    QImage out(画板, QImage::Format_RGB32);
    for (int cy = 0; cy < 画板.height(); ++cy)
        for (int cx = 0; cx < 画板.width(); ++cx) {
            const QPoint s(向下整除(cx - 左, 5), 向下整除(cy - 上, 5));
            out.setPixel(cx, cy, 屏幕.valid(s) ? 屏幕.pixel(s) : 之前);
        }
    for (int cy = 0; cy < 画板.height(); ++cy)
        out.setPixel(画板.width() / 2, cy, 灰);
    for (int cx = 0; cx < 画板.width(); ++cx)
        out.setPixel(cx, 画板.height() / 2, 灰);
    return out;
}

QRgb 色块颜色(QLabel &swatch)
{
    const QImage shown = swatch.grab().toImage();
    return shown.pixel(shown.width() / 2, shown.height() / 2);
}

QString 十六进制(QRgb rgb)
{
    return QStringLiteral("#%1").arg(qBlue(rgb) << 16 | qGreen(rgb) << 8 | qRed(rgb), 0, 16).toUpper();
}

} // namespace

void MagnifierTest::offsets_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QRect>("reaching");
    QTest::addColumn<QRect>("desktop");

    const QSize laid(152, 104);
    const QRect screen(0, 0, 1920, 1080);
    // Columns x-16..x+15 and rows y-11..y+10 reach the laid-out canvas.
    QTest::newRow("x=15 leaves column 0 bare") << QPoint(15, 500) << laid << QPoint(1, -2448) << QRect(0, 489, 31, 22) << screen;
    QTest::newRow("x=16 covers") << QPoint(16, 500) << laid << QPoint(-4, -2448) << QRect(0, 489, 32, 22) << screen;
    QTest::newRow("y=10 leaves row 0 bare") << QPoint(500, 10) << laid << QPoint(-2424, 2) << QRect(484, 0, 32, 21) << screen;
    QTest::newRow("y=11 covers") << QPoint(500, 11) << laid << QPoint(-2424, -3) << QRect(484, 0, 32, 22) << screen;
    QTest::newRow("origin") << QPoint(0, 0) << laid << QPoint(76, 52) << QRect(0, 0, 16, 11) << screen;
    QTest::newRow("last pixel") << QPoint(1919, 1079) << laid << QPoint(-9519, -5343) << QRect(1903, 1068, 17, 12) << screen;
    // A half truncated toward zero: one more than the floor when negative.
    QTest::newRow("odd width 153, x=100") << QPoint(100, 50) << QSize(153, 104) << QPoint(-423, -198)
                                          << QRect(84, 39, 32, 22) << screen;
    QTest::newRow("odd width 153, x=15") << QPoint(15, 50) << QSize(153, 104) << QPoint(1, -198)
                                         << QRect(0, 39, 31, 22) << screen;
    // A monitor left of the primary one: the desktop's edge is at x = -1280,
    // and the magnifier clips there as it does at x = 0.
    const QRect left(-1280, 0, 3200, 1080);
    QTest::newRow("x=-1265 leaves the desktop's first column bare") << QPoint(-1265, 500) << laid
                                                                     << QPoint(6401, -2448)
                                                                     << QRect(-1280, 489, 31, 22) << left;
    QTest::newRow("x=-1264 covers") << QPoint(-1264, 500) << laid << QPoint(6396, -2448)
                                    << QRect(-1280, 489, 32, 22) << left;
}

void MagnifierTest::offsets()
{
    QFETCH(QPoint, pointer);
    QFETCH(QSize, canvas);
    QFETCH(QPoint, offset);
    QFETCH(QRect, reaching);
    QCOMPARE(放大图偏移(pointer, canvas, 5), offset);
    QFETCH(QRect, desktop);
    QCOMPARE(可见屏幕区域(offset, canvas, desktop, 5), reaching);
}

void MagnifierTest::tick_data()
{
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QPoint>("read"); // the screen pixel whose colour is shown

    const QSize laid(152, 104);
    QTest::newRow("inside") << laid << QPoint(100, 50) << QPoint(100, 50);
    QTest::newRow("x=15") << laid << QPoint(15, 500) << QPoint(15, 500);
    QTest::newRow("x=16") << laid << QPoint(16, 500) << QPoint(16, 500);
    QTest::newRow("y=10") << laid << QPoint(700, 10) << QPoint(700, 10);
    QTest::newRow("y=11") << laid << QPoint(700, 11) << QPoint(700, 11);
    QTest::newRow("origin") << laid << QPoint(0, 0) << QPoint(0, 0);
    QTest::newRow("last pixel") << laid << QPoint(1919, 1079) << QPoint(1919, 1079);
    QTest::newRow("right edge, mid height") << laid << QPoint(1910, 540) << QPoint(1910, 540);
    QTest::newRow("odd width, x=100") << QSize(153, 104) << QPoint(100, 50) << QPoint(99, 50);
    QTest::newRow("odd width, x=15") << QSize(153, 104) << QPoint(15, 50) << QPoint(15, 50);
    QTest::newRow("odd height, y=300") << QSize(152, 105) << QPoint(300, 300) << QPoint(300, 299);
}

void MagnifierTest::tick()
{
    QFETCH(QSize, canvas);
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, read);

    ScriptedScreen screen;
    screen.picture = 全屏画面();
    screen.pointerAt = pointer;
    取色窗口 ui(canvas);
    ui.旧画面(旧内容);

    时钟_取色周期(ui.值, screen, ui.c);

    QCOMPARE(ui.值.放大倍数, 5);
    QCOMPARE(ui.c.窗口_主界面->windowTitle(), QStringLiteral("X:%1 Y:%2").arg(pointer.x()).arg(pointer.y()));
    const QImage shown = ui.c.画板_大图->content().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, 应有画板(screen.picture, canvas, pointer, 旧内容));

    // One small grab, never the whole screen.
    QCOMPARE(screen.grabbed.size(), 1);
    const QRect asked = screen.grabbed.first();
    QVERIFY(screen.picture.rect().contains(asked));
    QVERIFY(asked.width() <= canvas.width() / 5 + 2);
    QVERIFY(asked.height() <= canvas.height() / 5 + 2);

    const QRgb colour = screen.picture.pixel(read);
    QCOMPARE(ui.c.编辑框_颜色值->text(), 十六进制(colour));
    QCOMPARE(ui.c.编辑框_红色->text(), QString::number(qRed(colour)));
    QCOMPARE(ui.c.编辑框_绿色->text(), QString::number(qGreen(colour)));
    QCOMPARE(ui.c.编辑框_蓝色->text(), QString::number(qBlue(colour)));
    QVERIFY(ui.c.标签_色块->isVisibleTo(ui.窗口.get()));
    QCOMPARE(色块颜色(*ui.c.标签_色块), colour);
}

void MagnifierTest::sameAsWholeScreen_data()
{
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<QPoint>("pointer");
    const QSize laid(152, 104);
    for (const QPoint p : {QPoint(0, 0), QPoint(1, 1), QPoint(15, 10), QPoint(16, 11), QPoint(960, 540),
                           QPoint(1904, 1069), QPoint(1905, 1070), QPoint(1919, 0), QPoint(0, 1079),
                           QPoint(1919, 1079)}) {
        const QByteArray at = QByteArray::number(p.x()) + ',' + QByteArray::number(p.y());
        QTest::newRow(("152x104 at " + at).constData()) << laid << p;
        QTest::newRow(("153x105 at " + at).constData()) << QSize(153, 105) << p;
    }
}

// The clipped grab gives every canvas pixel exactly what drawing the
// enlarged whole screen gives, including what it leaves untouched.
void MagnifierTest::sameAsWholeScreen()
{
    QFETCH(QSize, canvas);
    QFETCH(QPoint, pointer);
    ScriptedScreen screen;
    screen.picture = 全屏画面();
    platform::Canvas clipped, whole;
    for (platform::Canvas *c : {&clipped, &whole}) {
        c->resize(canvas);
        // Earlier content with a pattern, so that any overwrite shows.
        c->content() = 各不相同的画面(canvas).transformed(QTransform().rotate(180));
    }
    画放大图(clipped, screen, pointer, 5);
    画放大图_整屏(whole, screen, pointer, 5);
    QCOMPARE(clipped.content(), whole.content());
}

void MagnifierTest::colours_data()
{
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QStringList>("rgb");

    QTest::newRow("red") << qRgb(255, 0, 0) << "#FF" << QStringList{"255", "0", "0"};
    QTest::newRow("white") << qRgb(255, 255, 255) << "#FFFFFF" << QStringList{"255", "255", "255"};
    QTest::newRow("black") << qRgb(0, 0, 0) << "#0" << QStringList{"0", "0", "0"};
    QTest::newRow("crosshair grey") << qRgb(128, 128, 128) << "#808080" << QStringList{"128", "128", "128"};
    QTest::newRow("blue") << qRgb(0, 0, 255) << "#FF0000" << QStringList{"0", "0", "255"};
    QTest::newRow("mixed") << qRgb(0x12, 0x34, 0x56) << "#563412" << QStringList{"18", "52", "86"};
}

void MagnifierTest::colours()
{
    QFETCH(QRgb, colour);
    QFETCH(QString, hex);
    QFETCH(QStringList, rgb);

    ScriptedScreen screen;
    screen.picture = QImage(64, 48, QImage::Format_RGB32);
    screen.picture.fill(qRgb(40, 90, 160));
    for (int y = 20; y < 30; ++y)
        for (int x = 20; x < 30; ++x)
            screen.picture.setPixel(x, y, colour);
    screen.pointerAt = {25, 25};
    取色窗口 ui;
    // Twice: the first tick's crosshair sits on the pixel the second reads.
    for (int i = 0; i < 2; ++i) {
        时钟_取色周期(ui.值, screen, ui.c);
        QCOMPARE(ui.c.编辑框_颜色值->text(), hex);
        QCOMPARE((QStringList{ui.c.编辑框_红色->text(), ui.c.编辑框_绿色->text(), ui.c.编辑框_蓝色->text()}), rgb);
        QCOMPARE(色块颜色(*ui.c.标签_色块), colour);
    }
}

// A grab that yields nothing draws nothing: the canvas keeps what it showed
// and the reading comes from there.
void MagnifierTest::nothingGrabbed()
{
    ScriptedScreen screen;
    screen.picture = 全屏画面();
    screen.pointerAt = {300, 200};
    取色窗口 ui;
    ui.旧画面(旧内容);
    screen.blank = true;
    时钟_取色周期(ui.值, screen, ui.c);
    QCOMPARE(ui.c.窗口_主界面->windowTitle(), QStringLiteral("X:300 Y:200"));
    QCOMPARE(ui.c.画板_大图->content().pixel(10, 10), 旧内容);
    QCOMPARE(ui.c.编辑框_颜色值->text(), QStringLiteral("#EE3412"));
    QCOMPARE(ui.c.编辑框_蓝色->text(), QStringLiteral("238"));
}

// Ctrl+C and the swatch's menu: the colour value box's colour as a web
// colour, red first; a box with no colour value copies nothing.
void MagnifierTest::copiesWebColour_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("copied");
    QTest::newRow("red") << QStringLiteral("#FF") << QStringLiteral("#FF0000");
    QTest::newRow("blue") << QStringLiteral("#FF0000") << QStringLiteral("#0000FF");
    QTest::newRow("black") << QStringLiteral("#0") << QStringLiteral("#000000");
    QTest::newRow("white") << QStringLiteral("#FFFFFF") << QStringLiteral("#FFFFFF");
    QTest::newRow("all three differ") << QStringLiteral("#123456") << QStringLiteral("#563412");
    QTest::newRow("lower-case digits") << QStringLiteral("#a0b") << QStringLiteral("#0B0A00");
    QTest::newRow("before the first tick") << QString() << QString();
    QTest::newRow("no #") << QStringLiteral("FF") << QString();
    QTest::newRow("not hexadecimal") << QStringLiteral("#GG") << QString();
    QTest::newRow("past 0xFFFFFF") << QStringLiteral("#1000000") << QString();
    QTest::newRow("sign") << QStringLiteral("#-1") << QString();
}

void MagnifierTest::copiesWebColour()
{
    QFETCH(QString, box);
    QFETCH(QString, copied);
    取色窗口 ui;
    ScriptedClipboard clipboard;
    ui.c.编辑框_颜色值->setText(box);
    复制颜色(ui.c, clipboard);
    QCOMPARE(clipboard.text, copied);
    QCOMPARE(clipboard.puts, copied.isEmpty() ? 0 : 1);
    QCOMPARE(ui.c.编辑框_颜色值->text(), box);
}

// The forms a designer pastes, rounded as CSS does; a hue that rounds up to
// 360 is 0, a grey has hue 0 and saturation 0.
void MagnifierTest::colourForms_data()
{
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("b");
    QTest::addColumn<QStringList>("forms");
    auto row = [](const char *name, int r, int g, int b, QStringList forms) {
        QTest::newRow(name) << r << g << b << forms;
    };
    row("black", 0, 0, 0, {"#000000", "rgb(0, 0, 0)", "hsl(0, 0%, 0%)", "0°, 0%, 0%"});
    row("white", 255, 255, 255, {"#FFFFFF", "rgb(255, 255, 255)", "hsl(0, 0%, 100%)", "0°, 0%, 100%"});
    row("grey", 128, 128, 128, {"#808080", "rgb(128, 128, 128)", "hsl(0, 0%, 50%)", "0°, 0%, 50%"});
    row("red", 255, 0, 0, {"#FF0000", "rgb(255, 0, 0)", "hsl(0, 100%, 50%)", "0°, 100%, 100%"});
    row("crimson-like", 200, 30, 60, {"#C81E3C", "rgb(200, 30, 60)", "hsl(349, 74%, 45%)", "349°, 85%, 78%"});
    row("blue side", 0, 128, 255, {"#0080FF", "rgb(0, 128, 255)", "hsl(210, 100%, 50%)", "210°, 100%, 100%"});
    row("hue 359.8 is 0", 255, 0, 1, {"#FF0001", "rgb(255, 0, 1)", "hsl(0, 100%, 50%)", "0°, 100%, 100%"});
    row("nearly black", 1, 2, 3, {"#010203", "rgb(1, 2, 3)", "hsl(210, 50%, 1%)", "210°, 67%, 1%"});
}

void MagnifierTest::colourForms()
{
    QFETCH(int, r);
    QFETCH(int, g);
    QFETCH(int, b);
    QFETCH(QStringList, forms);
    QCOMPARE(颜色形式(颜色(r, g, b)), forms);
}

// Newest first, at most 20, a colour copied again moves to the front; a copy
// through the box notes what it copied, an empty box notes nothing.
void MagnifierTest::recentColours()
{
    最近颜色 最近;
    for (int i = 0; i < 25; ++i)
        最近.记下(颜色(i, 0, 0));
    QCOMPARE(int(最近.列表().size()), 20);
    QCOMPARE(最近.列表().front(), 颜色(24, 0, 0));
    QCOMPARE(最近.列表().back(), 颜色(5, 0, 0));
    最近.记下(颜色(10, 0, 0));
    QCOMPARE(int(最近.列表().size()), 20);
    QCOMPARE(最近.列表().front(), 颜色(10, 0, 0));
    QCOMPARE(std::count(最近.列表().begin(), 最近.列表().end(), 颜色(10, 0, 0)), 1);

    取色窗口 ui;
    ScriptedClipboard clipboard;
    ui.c.编辑框_颜色值->setText(颜色值文本(颜色(200, 30, 60)));
    复制颜色(ui.c, clipboard, &最近);
    QCOMPARE(最近.列表().front(), 颜色(200, 30, 60));
    ui.c.编辑框_颜色值->clear();
    复制颜色(ui.c, clipboard, &最近);
    QCOMPARE(最近.列表().front(), 颜色(200, 30, 60));
}

} // namespace qorv::test

namespace qorv::test {

void MagnifierTest::repaintsWhatChanged_data()
{
    QTest::addColumn<bool>("screenChanges");
    QTest::addColumn<QPoint>("pointerMoves");
    QTest::addColumn<bool>("repainted");
    QTest::newRow("pointer at rest, same screen") << false << QPoint(0, 0) << false;
    QTest::newRow("pointer at rest, screen changed under it") << true << QPoint(0, 0) << true;
    QTest::newRow("pointer a pixel on") << false << QPoint(1, 0) << true;
}

void MagnifierTest::repaintsWhatChanged()
{
    QFETCH(bool, screenChanges);
    QFETCH(QPoint, pointerMoves);
    QFETCH(bool, repainted);

    ScriptedScreen screen;
    screen.picture = 全屏画面();
    screen.pointerAt = QPoint(600, 400);
    取色窗口 ui;
    ui.窗口->show();
    QVERIFY(QTest::qWaitForWindowExposed(ui.窗口.get()));
    时钟_取色周期(ui.值, screen, ui.c);
    QCoreApplication::processEvents();

    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            count += e->type() == QEvent::Paint;
            return false;
        }
    } paints;
    ui.c.画板_大图->installEventFilter(&paints);
    if (screenChanges)
        screen.picture.setPixel(screen.pointerAt, 0xff00ff00);
    screen.pointerAt += pointerMoves;
    时钟_取色周期(ui.值, screen, ui.c);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(paints.count > 0, repainted);
    // Repainted or not, the window shows what a paint of all of it shows.
    // (The offscreen platform hands back a window's picture scaled down at
    // a scale factor, so the pixels are compared unscaled only.)
    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(ui.窗口->winId()).toImage();
    if (shown.devicePixelRatio() == 1) {
        const QRect at(ui.c.画板_大图->mapTo(ui.窗口.get(), QPoint(0, 0)), ui.c.画板_大图->size());
        QCOMPARE(shown.copy(at).convertToFormat(QImage::Format_RGB32),
                 ui.窗口->grab().toImage().copy(at).convertToFormat(QImage::Format_RGB32));
    }
}

} // namespace qorv::test
