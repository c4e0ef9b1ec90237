// A capture as the user lives it: the windows it opens and closes, the dimmed
// look, the rubber band and the tray icon.
#include "rig.h"

#include "capture/overlay_drawing.h"
#include "widgets/tray.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

using namespace qorv;
using rig::Rig;

namespace {

const QString kReleased = QString::fromUtf8("截图成功！双击图片保存,右键单击重新截图,ESC键退出截屏状态！");

// Black at 200 of 255 over a pixel, as a compositor blends it.
QRgb dimmed(QRgb c)
{
    auto ch = [](int v) { return (v * 55 + 127) / 255; };
    return qRgb(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)));
}

// What the window shows as painted so far (offscreen: the picture it has
// been painted into), and what painting all of it anew shows.
QImage shown(QWidget *w)
{
    return QGuiApplication::primaryScreen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage paintedWhole(QWidget *w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 1 && qAbs(qGreen(a) - qGreen(b)) <= 1 && qAbs(qBlue(a) - qBlue(b)) <= 1;
}

} // namespace

class CaptureFlowTest : public QObject
{
    Q_OBJECT
private slots:
    void escWithoutSelection();
    void trayClickDuringCapture();
    void screenLost_data();
    void screenLost();
    void dimmedLook();
    void rubberBand_data();
    void rubberBand();
    void desktopLeftOfPrimary();
    void releaseWinsOverMove();
    void releaseBeforeQueuedMoves();
    void escDuringMove();
    void rightPressResets_data();
    void rightPressResets();
    void pressOnSelectionDoesNothing();
};

void CaptureFlowTest::escWithoutSelection()
{
    Rig r;
    const QSize screen = r.screen->picture.size();
    bool checked = false;
    QVERIFY(r.capture([&] {
        QVERIFY(!r.ui.窗口_主界面->isVisible());
        QVERIFY(r.ui.截图.托盘图标->isShown());
        QCOMPARE(r.ui.截图.托盘图标->tip(), QString::fromUtf8("截图中..."));
        for (platform::Window *w : {r.frozen(), r.overlay()}) {
            QVERIFY(w->isVisible());
            QCOMPARE(w->frameGeometry(), QRect(QPoint(0, 0), screen));
        }
        QCOMPARE(r.frozenCanvas()->geometry(), QRect(QPoint(0, 0), screen));
        QCOMPARE(r.frozenCanvas()->content(), r.screen->picture);
        // The overlay lies above the frozen screen and blocks it alone.
        QCOMPARE(r.overlay()->windowHandle()->transientParent(), r.frozen()->windowHandle());
        QCOMPARE(r.overlay()->windowModality(), Qt::WindowModal);
        QCOMPARE(r.overlay()->opacity255(), 200);
        QVERIFY(!r.selection()->isVisible());
        QCOMPARE(r.selection()->size(), QSize(1, 1));
        QVERIFY(!r.值.拖动中);
        QVERIFY(!r.值.已截取);
        checked = true;
        r.esc();
    }));
    QVERIFY(checked);
    QVERIFY(!r.frozen());
    QVERIFY(!r.overlay());
    QVERIFY(r.ui.窗口_主界面->isVisible());
    QVERIFY(r.messages->shown.isEmpty());
    // The icon stays until it is clicked; other actions on it do nothing.
    QVERIFY(r.ui.截图.托盘图标->isShown());
    r.ui.窗口_主界面->hide();
    for (int code : {2, 3, 4})
        emit r.ui.截图.托盘图标->event(code);
    QVERIFY(r.ui.截图.托盘图标->isShown());
    QVERIFY(!r.ui.窗口_主界面->isVisible());
    emit r.ui.截图.托盘图标->event(1);
    QVERIFY(!r.ui.截图.托盘图标->isShown());
    QVERIFY(r.ui.窗口_主界面->isVisible());
}

void CaptureFlowTest::trayClickDuringCapture()
{
    Rig r;
    QVERIFY(r.capture([&] {
        emit r.ui.截图.托盘图标->event(1);
        QVERIFY(r.ui.窗口_主界面->isVisible());
        QVERIFY(!r.ui.截图.托盘图标->isShown());
        QVERIFY(r.overlay() && r.overlay()->isVisible());
        QVERIFY(r.frozen() && r.frozen()->isVisible());
        // The button does not open a second capture over the first.
        platform::Window *first = r.overlay();
        r.ui.截图.按钮_截图->click();
        QCOMPARE(r.overlay(), first);
        QVERIFY(r.ui.窗口_主界面->isVisible());
    }));
    QVERIFY(!r.overlay());
    QVERIFY(!r.frozen());
}

void CaptureFlowTest::screenLost_data()
{
    QTest::addColumn<bool>("whileFreezing");
    QTest::newRow("while freezing: no window covers the screen") << true;
    QTest::newRow("once frozen: the capture goes on") << false;
}

void CaptureFlowTest::screenLost()
{
    QFETCH(bool, whileFreezing);
    Rig r;
    if (whileFreezing)
        r.screen->duringGrab = [&] { r.screen->lose(QStringLiteral("gone")); };
    bool selected = false;
    const bool opened = r.capture([&] {
        QCOMPARE(r.screen->holds, 1);
        r.screen->lose(QStringLiteral("gone"));
        // The frozen picture is all the capture needs from here on.
        QVERIFY(r.overlay() && r.overlay()->isVisible());
        r.drag({10, 10}, {{60, 40}});
        selected = r.值.已截取;
    });
    QCOMPARE(opened, !whileFreezing);
    QCOMPARE(selected, !whileFreezing);
    QVERIFY(!r.frozen());
    QVERIFY(!r.overlay());
    QVERIFY(r.ui.窗口_主界面->isVisible());
    QCOMPARE(r.screen->holds, 0);
    // The next capture, with the screen back, freezes as usual.
    r.screen->duringGrab = {};
    QVERIFY(r.capture([&] { QCOMPARE(r.frozenCanvas()->content(), r.screen->picture); }));
    QCOMPARE(r.screen->holds, 0);
}

void CaptureFlowTest::dimmedLook()
{
    // No compositing manager here: the overlay paints the dimming itself,
    // and the selection shows the frozen pixels undimmed.
    Rig r;
    QVERIFY(r.capture([&] {
        QVERIFY(r.overlay()->emulatesOpacity());
        r.drag({100, 100}, {{150, 130}});
        const QImage shot = r.overlay()->grab().toImage();
        const QImage &screen = r.screen->picture;
        for (QPoint p : {QPoint(10, 10), QPoint(99, 106), QPoint(150, 120), QPoint(110, 130), QPoint(319, 199)})
            QVERIFY2(near(shot.pixel(p), dimmed(screen.pixel(p))), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        // Inside the border line the selection is the frozen screen itself,
        // but for its handles.
        const auto handles = 手柄矩形(QRect(100, 100, 50, 30), 手柄边长(1.0));
        for (int y = 101; y < 129; ++y)
            for (int x = 101; x < 149; ++x)
                if (std::none_of(handles.begin(), handles.end(), [&](const 选区手柄 &h) { return h.矩形.contains(x, y); }))
                    QCOMPARE(shot.pixel(x, y), screen.pixel(x, y));
    }));
}

void CaptureFlowTest::rubberBand_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QList<QPoint>>("moves");
    QTest::addColumn<QRect>("selection");
    QTest::newRow("right and below") << QPoint(100, 100) << QList<QPoint>{{150, 130}} << QRect(100, 100, 50, 30);
    QTest::newRow("left and below") << QPoint(100, 100) << QList<QPoint>{{60, 130}} << QRect(60, 100, 40, 30);
    QTest::newRow("right and above") << QPoint(100, 100) << QList<QPoint>{{150, 60}} << QRect(100, 60, 50, 40);
    QTest::newRow("left and above") << QPoint(100, 100) << QList<QPoint>{{60, 60}} << QRect(60, 60, 40, 40);
    QTest::newRow("back onto the start's row") << QPoint(100, 100) << QList<QPoint>{{150, 130}, {170, 100}}
                                                << QRect(100, 100, 50, 30);
    QTest::newRow("back onto the start's column") << QPoint(100, 100) << QList<QPoint>{{150, 130}, {100, 180}}
                                                   << QRect(100, 100, 50, 30);
    QTest::newRow("growing and shrinking") << QPoint(100, 100)
                                           << QList<QPoint>{{300, 190}, {20, 10}, {101, 101}} << QRect(100, 100, 1, 1);
    QTest::newRow("whole screen") << QPoint(0, 0) << QList<QPoint>{{319, 199}} << QRect(0, 0, 319, 199);
    // A pixel at a time, as a hand drags: each move changes two thin strips
    // and the border beside them.
    QTest::newRow("pixel by pixel") << QPoint(50, 40)
                                    << QList<QPoint>{{120, 90}, {121, 90}, {121, 91}, {120, 89}, {119, 91}, {122, 88}}
                                    << QRect(50, 40, 72, 48);
    QTest::newRow("across the start point") << QPoint(100, 100)
                                            << QList<QPoint>{{150, 130}, {140, 60}, {60, 70}, {70, 140}, {160, 150}}
                                            << QRect(100, 100, 60, 50);
    // Press and release without a move, over no window: the monitor.
    QTest::newRow("no move") << QPoint(100, 100) << QList<QPoint>{} << QRect(0, 0, 320, 200);
    QTest::newRow("moves within 2 px") << QPoint(100, 100) << QList<QPoint>{{102, 101}, {101, 98}}
                                       << QRect(0, 0, 320, 200);
}

void CaptureFlowTest::rubberBand()
{
    QFETCH(QPoint, press);
    QFETCH(QList<QPoint>, moves);
    QFETCH(QRect, selection);
    Rig r;
    QVERIFY(r.capture([&] {
        r.press(r.overlay(), Qt::LeftButton, press);
        QVERIFY(r.值.拖动中);
        QCOMPARE(r.值.起点->x, press.x());
        QCOMPARE(r.值.起点->y, press.y());
        QVERIFY(r.selection()->isVisible());
        for (QPoint p : moves) {
            r.move(p);
            // The pointer is captured for the drag.
            QCOMPARE(QWidget::mouseGrabber(), r.overlay());
            // A move repaints only what it changed on the screen: the
            // window must show what a paint of all of it shows.
            QCoreApplication::processEvents();
            QCOMPARE(shown(r.overlay()), paintedWhole(r.overlay()));
        }
        r.release(r.overlay(), Qt::LeftButton, moves.isEmpty() ? press : moves.last());
        QVERIFY(!r.值.拖动中);
        QVERIFY(r.值.已截取);
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        QCOMPARE(r.messages->shown, QStringList{kReleased});
        QVERIFY(r.selection()->isVisible());
        QCOMPARE(r.selection()->geometry(), selection);
        QCOMPARE(r.selection()->content(), r.screen->picture.copy(selection));
    }));
}

void CaptureFlowTest::desktopLeftOfPrimary()
{
    // Monitors left of and above the primary one: the screen counts from
    // (-120, -40), the capture windows' pixels from their own corner.
    Rig r;
    r.screen->origin = QPoint(-120, -40);
    QVERIFY(r.capture([&] {
        r.press(r.overlay(), Qt::LeftButton, QPoint(100, 100));
        r.move(QPoint(30, 90));
        r.release(r.overlay(), Qt::LeftButton, QPoint(150, 130));
        QCOMPARE(r.selection()->geometry(), QRect(100, 100, 50, 30));
        QCOMPARE(r.selection()->content(), r.screen->picture.copy(QRect(100, 100, 50, 30)));
    }));
}

void CaptureFlowTest::releaseWinsOverMove()
{
    // The release is already queued when a move is handled: it runs inside
    // the move, which must then neither capture the pointer again nor change
    // the selection the release completed.
    Rig r;
    QVERIFY(r.capture([&] {
        r.press(r.overlay(), Qt::LeftButton, {100, 100});
        r.move({150, 130});
        r.postRelease(r.overlay(), {150, 130});
        r.move({200, 180});
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        QVERIFY(r.值.已截取);
        QCOMPARE(r.messages->shown, QStringList{kReleased});
        QCOMPARE(r.selection()->geometry(), QRect(100, 100, 50, 30));
        QCOMPARE(r.selection()->content(), r.screen->picture.copy(100, 100, 50, 30));
        // The selection gets its own right press again.
        r.press(r.selection(), Qt::RightButton, {3, 3});
        QVERIFY(!r.selection()->isVisible());
    }));
}

void CaptureFlowTest::releaseBeforeQueuedMoves()
{
    // A quick drag on a busy machine: its last move and the release are
    // queued when the first move is handled, and the release runs inside it.
    // The selection still ends where the button came up.
    Rig r;
    QVERIFY(r.capture([&] {
        r.press(r.overlay(), Qt::LeftButton, {100, 100});
        QCoreApplication::postEvent(r.overlay(), new QMouseEvent(QEvent::MouseMove, QPointF(150, 130), QPointF(150, 130),
                                                                 Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
        r.postRelease(r.overlay(), {150, 130});
        r.move({120, 110});
        QVERIFY(r.值.已截取);
        QCOMPARE(r.selection()->geometry(), QRect(100, 100, 50, 30));
        QCOMPARE(r.selection()->content(), r.screen->picture.copy(100, 100, 50, 30));
    }));
}

void CaptureFlowTest::escDuringMove()
{
    Rig r;
    QVERIFY(r.capture([&] {
        r.press(r.overlay(), Qt::LeftButton, {100, 100});
        r.move({150, 130});
        QCoreApplication::postEvent(r.overlay(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        r.move({200, 180});
        QVERIFY(!r.overlay());
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
    }));
    QVERIFY(!r.frozen());
    QVERIFY(r.ui.窗口_主界面->isVisible());
}

void CaptureFlowTest::rightPressResets_data()
{
    QTest::addColumn<bool>("onSelection");
    QTest::addColumn<bool>("duringDrag");
    QTest::newRow("on the dimmed screen, after the release") << false << false;
    QTest::newRow("on the selection, after the release") << true << false;
    QTest::newRow("on the dimmed screen, during the drag") << false << true;
}

void CaptureFlowTest::rightPressResets()
{
    QFETCH(bool, onSelection);
    QFETCH(bool, duringDrag);
    Rig r;
    QVERIFY(r.capture([&] {
        r.press(r.overlay(), Qt::LeftButton, {100, 100});
        r.move({150, 130});
        if (!duringDrag)
            r.release(r.overlay(), Qt::LeftButton, {150, 130});
        if (onSelection)
            r.press(r.selection(), Qt::RightButton, {10, 10});
        else
            r.press(r.overlay(), Qt::RightButton, {400, 10});
        QVERIFY(!r.值.拖动中);
        QVERIFY(!r.值.已截取);
        QVERIFY(!r.selection()->isVisible());
        QCOMPARE(r.selection()->geometry(), QRect(100, 100, 1, 1));
        QCOMPARE(r.selection()->content().pixel(0, 0), qRgb(0xEC, 0xEC, 0xEC));
        if (duringDrag) {
            // Later moves change nothing; the release still completes.
            r.move({200, 180});
            QCOMPARE(r.selection()->geometry(), QRect(100, 100, 1, 1));
            r.release(r.overlay(), Qt::LeftButton, {200, 180});
            QVERIFY(r.值.已截取);
            QVERIFY(!r.selection()->isVisible());
            QCOMPARE(QWidget::mouseGrabber(), nullptr);
            return;
        }
        // The next drag starts from its own press.
        r.drag({30, 40}, {{10, 20}});
        QCOMPARE(r.selection()->geometry(), QRect(10, 20, 20, 20));
        QCOMPARE(r.selection()->content(), r.screen->picture.copy(10, 20, 20, 20));
    }));
}

void CaptureFlowTest::pressOnSelectionDoesNothing()
{
    Rig r;
    QVERIFY(r.capture([&] {
        r.drag({100, 100}, {{150, 130}});
        r.messages->shown.clear();
        // A click on the selection is the selection's own: nothing happens.
        r.press(r.selection(), Qt::LeftButton, {5, 5});
        r.release(r.selection(), Qt::LeftButton, {5, 5});
        QVERIFY(r.messages->shown.isEmpty());
        // A press on the dimmed screen starts nothing; its release shows the
        // message again over the same selection.
        r.press(r.overlay(), Qt::LeftButton, {10, 10});
        QVERIFY(!r.值.拖动中);
        r.move({20, 20});
        r.release(r.overlay(), Qt::LeftButton, {20, 20});
        QCOMPARE(r.messages->shown, QStringList{kReleased});
        QCOMPARE(r.selection()->geometry(), QRect(100, 100, 50, 30));
    }));
}

int runFlowTests(int argc, char **argv)
{
    CaptureFlowTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_flow.moc"
