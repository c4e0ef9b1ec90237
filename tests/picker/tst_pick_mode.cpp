// Pick mode switching and the main window dodging the pointer.
#include "tst_picker.h"

#include "picker/frozen_pick.h"
#include "picker/magnifier.h"
#include "picker/pick_mode.h"
#include "picker/placement.h"
#include "picker_fixture.h"
#include "scripted_screen.h"
#include "widgets/pointer_moves.h"

#include <QScreen>
#include <QTest>
#include <QWindow>

namespace qorv::test {
namespace {

// A screen `logicalWidth` window units wide, in device pixels.
ScriptedScreen 屏幕(const 取色窗口 &ui, int logicalWidth)
{
    ScriptedScreen s;
    const qreal dpr = ui.窗口->devicePixelRatio();
    s.picture = QImage(QSize(qRound(logicalWidth * dpr), qRound(800 * dpr)), QImage::Format_RGB32);
    return s;
}

QPoint 位置(const 取色窗口 &ui)
{
    return {ui.窗口->left(), ui.窗口->top()};
}

// The still picture's window, as the layout builds it.
void 可建静止窗口(取色窗口 &ui)
{
    ui.c.建立静止窗口 = [] {
        静止窗口控件 s;
        s.窗口_静止画面 = new platform::Window;
        s.窗口_静止画面->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        s.画板_静止画面 = new platform::Canvas(s.窗口_静止画面);
        return s;
    };
}

} // namespace

void PickModeTest::startClicked()
{
    取色窗口 ui;
    ScriptedScreen screen = 屏幕(ui, 1280);
    ui.窗口->move(300, 200);

    按钮_开始点击(ui.值, screen, ui.c);
    QCOMPARE(screen.holds, 1);
    QCOMPARE(位置(ui), QPoint(0, 0));
    QCOMPARE(ui.c.时钟_取色->period(), 50);
    QVERIFY(ui.值.取色中);
    QCOMPARE(ui.c.按钮_开始->text(), QStringLiteral("ALT+A键确认"));

    // Sent to the right corner by the pointer, then clicked again: back left.
    主界面鼠标移动(ui.值, screen, ui.c);
    QCOMPARE(位置(ui), QPoint(1280 - 220, 0));
    按钮_开始点击(ui.值, screen, ui.c);
    QCOMPARE(位置(ui), QPoint(0, 0));
    QCOMPARE(ui.c.时钟_取色->period(), 50);
    QVERIFY(ui.值.取色中);
    QCOMPARE(ui.c.按钮_开始->text(), QStringLiteral("ALT+A键确认"));
    // Still one stretch of pick mode: the screen is held once, and Alt+A
    // lets it go.
    QCOMPARE(screen.holds, 1);
    反馈_热键(ui.值, screen, ui.c);
    QCOMPARE(screen.holds, 0);
}

void PickModeTest::hotKey_data()
{
    QTest::addColumn<bool>("picking");
    QTest::newRow("while picking") << true;
    QTest::newRow("while off") << false;
}

void PickModeTest::hotKey()
{
    QFETCH(bool, picking);
    取色窗口 ui;
    ScriptedScreen screen = 屏幕(ui, 1280);
    if (picking)
        按钮_开始点击(ui.值, screen, ui.c);
    ui.窗口->move(0, 0);
    // What the last tick left must stay.
    ui.窗口->setWindowTitle(QStringLiteral("X:120 Y:45"));
    ui.c.编辑框_颜色值->setText(QStringLiteral("#FF"));
    ui.c.编辑框_红色->setText(QStringLiteral("255"));
    ui.c.标签_色块->setVisible(true);

    反馈_热键(ui.值, screen, ui.c);
    QCOMPARE(screen.holds, 0); // released only what pick mode held

    // Centred on the whole screen (the scripted one), in window units.
    const QRect area(0, 0, 1280, 800);
    QVERIFY(qAbs(ui.窗口->left() + ui.窗口->outerWidth() / 2 - area.center().x()) <= 1);
    QVERIFY(qAbs(ui.窗口->top() + ui.窗口->outerHeight() / 2 - area.center().y()) <= 1);
    QVERIFY(!ui.值.取色中);
    QCOMPARE(ui.c.时钟_取色->period(), 0);
    QVERIFY(!ui.c.时钟_取色->isActive());
    QCOMPARE(ui.c.按钮_开始->text(), QStringLiteral("开始取色"));
    QCOMPARE(ui.窗口->windowTitle(), QStringLiteral("X:120 Y:45"));
    QCOMPARE(ui.c.编辑框_颜色值->text(), QStringLiteral("#FF"));
    QCOMPARE(ui.c.编辑框_红色->text(), QStringLiteral("255"));
    QVERIFY(ui.c.标签_色块->isVisibleTo(ui.窗口.get()));
}

void PickModeTest::pointerMoved_data()
{
    QTest::addColumn<bool>("picking");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<QPoint>("to");

    QTest::newRow("off: stays") << false << QPoint(0, 0) << 1280 << 220 << QPoint(0, 0);
    QTest::newRow("off, elsewhere: stays") << false << QPoint(37, 80) << 1280 << 220 << QPoint(37, 80);
    QTest::newRow("left corner to right") << true << QPoint(0, 0) << 1280 << 220 << QPoint(1060, 0);
    QTest::newRow("right corner to left") << true << QPoint(1060, 0) << 1280 << 220 << QPoint(0, 0);
    QTest::newRow("dragged: to left, top 0") << true << QPoint(500, 300) << 1280 << 220 << QPoint(0, 0);
    QTest::newRow("left 0 low down: to right, top 0") << true << QPoint(0, 300) << 1280 << 220 << QPoint(1060, 0);
    QTest::newRow("screen as wide as window") << true << QPoint(0, 0) << 220 << 220 << QPoint(0, 0);
    QTest::newRow("wider than screen: negative left") << true << QPoint(0, 0) << 200 << 220 << QPoint(-20, 0);
    QTest::newRow("negative left: to left") << true << QPoint(-20, 40) << 200 << 220 << QPoint(0, 0);
}

void PickModeTest::pointerMoved()
{
    QFETCH(bool, picking);
    QFETCH(QPoint, from);
    QFETCH(int, screenWidth);
    QFETCH(int, windowWidth);
    QFETCH(QPoint, to);

    取色窗口 ui;
    ui.窗口->setFixedOuterSize({windowWidth, 291});
    const ScriptedScreen screen = 屏幕(ui, screenWidth);
    ui.值.取色中 = picking;
    ui.窗口->move(from);
    QCOMPARE(位置(ui), from);

    主界面鼠标移动(ui.值, screen, ui.c);
    QCOMPARE(位置(ui), to);
    QCOMPARE(ui.值.取色中, picking);
}

void PickModeTest::unknownPlacement_data()
{
    QTest::addColumn<QString>("placement");
    QTest::newRow("other corner") << QStringLiteral("右下");
    QTest::newRow("trailing space") << QStringLiteral("左上 ");
    QTest::newRow("empty") << QString();
}

void PickModeTest::unknownPlacement()
{
    QFETCH(QString, placement);
    取色窗口 ui;
    const ScriptedScreen screen = 屏幕(ui, 1280);
    ui.窗口->move(123, 45);
    调整窗口位置(*ui.窗口, placement, screen);
    QCOMPARE(位置(ui), QPoint(123, 45));
}

// Moves over a button or an edit box count as moves over the window, and
// each move counts once: twice would send the window there and back.
void PickModeTest::movesOverControlsCountOnce()
{
    取色窗口 ui;
    const ScriptedScreen screen = 屏幕(ui, 1280);
    auto *moves = new platform::PointerMoves(ui.窗口.get());
    int reported = 0;
    QObject::connect(moves, &platform::PointerMoves::moved, ui.窗口.get(), [&] {
        ++reported;
        主界面鼠标移动(ui.值, screen, ui.c);
    });
    ui.窗口->show();
    QVERIFY(QTest::qWaitForWindowExposed(ui.窗口.get()));
    QWindow *native = ui.窗口->windowHandle();
    auto over = [&](QWidget *w) { return w->mapTo(ui.窗口.get(), w->rect().center()); };

    ui.值.取色中 = true;
    ui.窗口->move(0, 0);
    QTest::mouseMove(native, over(ui.c.按钮_开始));
    QCOMPARE(reported, 1);
    QCOMPARE(位置(ui), QPoint(1060, 0));
    QTest::mouseMove(native, over(ui.c.编辑框_红色));
    QCOMPARE(reported, 2);
    QCOMPARE(位置(ui), QPoint(0, 0));
    QTest::mouseMove(native, QPoint(3, 3)); // the bare window
    QCOMPARE(reported, 3);
    QCOMPARE(位置(ui), QPoint(1060, 0));

    ui.值.取色中 = false;
    QTest::mouseMove(native, over(ui.c.画板_大图));
    QCOMPARE(reported, 4);
    QCOMPARE(位置(ui), QPoint(1060, 0));
}

using Monitors = std::vector<QRect>;

// The rules of placement.h, in device pixels, on the arrangements of the
// two-monitor test desktops.
void PickModeTest::placementOnMonitors_data()
{
    QTest::addColumn<Monitors>("monitors");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QString>("placement");
    QTest::addColumn<QPoint>("to");

    const Monitors one{{0, 0, 1920, 1080}};
    const Monitors side{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    const Monitors stacked{{0, 0, 1920, 1080}, {0, 1080, 1280, 1024}};
    const Monitors leftOfPrimary{{1280, 0, 1920, 1080}, {0, 56, 1280, 1024}};
    const Monitors gap{{0, 0, 1280, 1024}, {1400, 0, 1280, 1024}};
    // The window is 220 x 291.
    QTest::newRow("one: top left") << one << QPoint(700, 500) << 左上 << QPoint(0, 0);
    QTest::newRow("one: top right") << one << QPoint(700, 500) << 右上 << QPoint(1700, 0);
    QTest::newRow("one: centred, halves cut") << one << QPoint(700, 500) << 居中 << QPoint(850, 394);
    QTest::newRow("side: pointer on first") << side << QPoint(1919, 1079) << 右上 << QPoint(1700, 0);
    QTest::newRow("side: top left of second") << side << QPoint(1920, 0) << 左上 << QPoint(1920, 0);
    QTest::newRow("side: top right of second") << side << QPoint(2500, 500) << 右上 << QPoint(2980, 0);
    QTest::newRow("side: centred on second") << side << QPoint(2500, 500) << 居中 << QPoint(2450, 366);
    QTest::newRow("stacked: centred below") << stacked << QPoint(10, 2000) << 居中 << QPoint(530, 1446);
    QTest::newRow("stacked: right of lower") << stacked << QPoint(10, 2000) << 右上 << QPoint(1060, 1080);
    QTest::newRow("left of primary: its corner") << leftOfPrimary << QPoint(100, 100) << 右上 << QPoint(1060, 56);
    QTest::newRow("left of primary: primary") << leftOfPrimary << QPoint(1280, 0) << 左上 << QPoint(1280, 0);
    QTest::newRow("gap: nearer the second") << gap << QPoint(1390, 10) << 左上 << QPoint(1400, 0);
    QTest::newRow("gap: nearer the first") << gap << QPoint(1300, 10) << 右上 << QPoint(1060, 0);
    QTest::newRow("below a shorter monitor") << side << QPoint(2000, 1050) << 左上 << QPoint(1920, 0);
}

void PickModeTest::placementOnMonitors()
{
    QFETCH(Monitors, monitors);
    QFETCH(QPoint, pointer);
    QFETCH(QString, placement);
    QFETCH(QPoint, to);
    QCOMPARE(放置位置(placement, {220, 291}, 指针所在监视器(monitors, pointer)), to);
}

// The dodge on a second monitor: between the corners of the monitor the
// pointer is on, wherever the window was.
void PickModeTest::dodgesOnPointersMonitor()
{
    取色窗口 ui;
    ScriptedScreen screen = 屏幕(ui, 1280);
    const int w = ui.窗口->deviceFrame().width();
    screen.monitorsAt = {{0, 0, 600, 400}, {600, 0, 1400, 800}};
    screen.pointerAt = {900, 300};
    ui.值.取色中 = true;

    for (QPoint to : {QPoint(600, 0), QPoint(2000 - w, 0), QPoint(600, 0)}) {
        主界面鼠标移动(ui.值, screen, ui.c);
        QCOMPARE(ui.窗口->deviceFrame().topLeft(), to);
    }
    // Centred on that monitor; without native positions a scale factor may
    // round an odd device pixel.
    反馈_热键(ui.值, screen, ui.c);
    const QRect frame = ui.窗口->deviceFrame();
    QVERIFY(qAbs(frame.x() - (600 + (1400 - w) / 2)) <= 1);
    QVERIFY(qAbs(frame.y() - (800 - frame.height()) / 2) <= 1);
}


// Where the desktop shows the pointer to our own windows only, pick mode
// reads one still picture, shown in a window of ours over the whole screen,
// and lets it go however pick mode ends.
void PickModeTest::stillPicture_data()
{
    QTest::addColumn<bool>("byEsc");
    QTest::newRow("Alt+A") << false;
    QTest::newRow("Esc on the main window") << true;
}

void PickModeTest::stillPicture()
{
    QFETCH(bool, byEsc);
    取色窗口 ui;
    可建静止窗口(ui);
    ScriptedScreen screen;
    screen.picture = 各不相同的画面({640, 480});
    const QImage still = screen.picture;
    screen.pointerShown = false;

    按钮_开始点击(ui.值, screen, ui.c);
    QVERIFY(ui.值.取色中);
    QCOMPARE(screen.holds, 0); // no live screen wanted
    QCOMPARE(screen.stills, 1);
    QVERIFY(ui.c.静止);
    QPointer<platform::Window> w = ui.c.静止->窗口.窗口_静止画面;
    QVERIFY(w->isVisible());
    QCOMPARE(w->deviceFrame(), QRect(0, 0, 640, 480));
    QCOMPARE(ui.c.静止->窗口.画板_静止画面->content().convertToFormat(QImage::Format_RGB32), still);

    // The live screen changes; the reading is the still picture's.
    screen.picture.fill(Qt::black);
    screen.pointerAt = {300, 200};
    时钟_取色周期(ui.值, screen, ui.c);
    const QRgb want = still.pixel(300, 200);
    QCOMPARE(ui.c.编辑框_红色->text().toInt(), qRed(want));
    QCOMPARE(ui.c.编辑框_绿色->text().toInt(), qGreen(want));
    QCOMPARE(ui.c.编辑框_蓝色->text().toInt(), qBlue(want));
    QCOMPARE(ui.窗口->windowTitle(), QStringLiteral("X:300 Y:200"));
    // Clicked again while picking: the same picture stays.
    按钮_开始点击(ui.值, screen, ui.c);
    QCOMPARE(screen.stills, 1);

    if (byEsc)
        QVERIFY(主界面按Esc(ui.值, screen, ui.c));
    else
        反馈_热键(ui.值, screen, ui.c);
    QVERIFY(!ui.值.取色中);
    QVERIFY(!ui.c.静止);
    QCOMPARE(screen.holds, 0);
    QTRY_VERIFY(!w);
    QCOMPARE(ui.c.编辑框_红色->text().toInt(), qRed(want));
    // Esc with pick mode off is the main window's own again.
    QVERIFY(!主界面按Esc(ui.值, screen, ui.c));
}

void PickModeTest::noStillPicture()
{
    取色窗口 ui;
    可建静止窗口(ui);
    ScriptedScreen screen = 屏幕(ui, 1280);
    screen.pointerShown = false;
    screen.blank = true;
    ui.窗口->move(300, 200);
    按钮_开始点击(ui.值, screen, ui.c);
    QVERIFY(!ui.值.取色中);
    QVERIFY(!ui.c.静止);
    QCOMPARE(ui.c.时钟_取色->period(), 0);
    QCOMPARE(ui.c.按钮_开始->text(), QStringLiteral("开始取色"));
    QCOMPARE(位置(ui), QPoint(300, 200));
}

} // namespace qorv::test
