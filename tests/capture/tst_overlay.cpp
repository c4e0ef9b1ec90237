// The capture's additions as the user meets them, through the real windows
// and handlers: the magnifier before the press, the size readout, handles,
// drags and keys that correct a selection, Ctrl+A, C, the saved formats,
// the pinned picture, a whole window taken by a click and the last region.
#include "rig.h"

#include "capture/markup_toolbar.h"
#include "capture/overlay_drawing.h"
#include "capture/pinned_picture.h"
#include "picker/magnifier_maths.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace qorv;
using rig::Rig;

namespace {

// windowTakenByAClick compares the whole message list with this one string, so a missing, repeated
// or additional message fails there, and so does a changed character.
const QString kReleased = QString::fromUtf8("截图成功！双击图片保存,右键单击重新截图,ESC键退出截屏状态！");

// The canvas is found by its object name among the overlay's children. The tests use the result
// unchecked, so this may be called only while a capture is up, and renaming the object ends in a
// null pointer, not a failed comparison.
platform::Canvas *magnifier(Rig &r)
{
    return r.overlay()->findChild<platform::Canvas *>(QString::fromUtf8("画板_放大镜"));
}

QLabel *readout(Rig &r)
{
    return r.overlay()->findChild<QLabel *>(QString::fromUtf8("标签_尺寸"));
}

QList<platform::Canvas *> visibleHandles(Rig &r)
{
    QList<platform::Canvas *> out;
    // Hidden handles remain children of the overlay, so finding them is not enough and visibility
    // decides. The list comes in child order, which says nothing about position; readoutAndHandles
    // sorts it before comparing.
    for (auto *c : r.overlay()->findChildren<platform::Canvas *>(QString::fromUtf8("画板_手柄")))
        if (c->isVisible())
            out << c;
    return out;
}

// A key as the window system delivers it: to the window, not to a widget.
void key(Rig &r, int k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    // The event lives on the stack because sendEvent delivers it at once: the handlers have run
    // when this returns, and a test can check the outcome on its next line.
    QKeyEvent press(QEvent::KeyPress, k, m);
    QCoreApplication::sendEvent(r.overlay()->windowHandle(), &press);
}

// The rectangle the visible edges of the window outline enclose; null when
// none shows.
QRect outline(Rig &r)
{
    // Uniting with a null rectangle yields the other one, so the first visible edge sets the start
    // and no visible edge leaves it null. The edges are separate canvases, and their union is the
    // rectangle they frame.
    QRect all;
    for (auto *c : r.overlay()->findChildren<platform::Canvas *>(QString::fromUtf8("画板_窗口框")))
        if (c->isVisible())
            all |= c->pixelGeometry();
    return all;
}

bool toolbarShown(Rig &r)
{
    return r.overlay()->findChild<MarkupBar *>()->isVisible();
}

// Checks place and pixels together, since a selection could lie in the right spot and still show a
// part of the picture from somewhere else. A failed QCOMPARE returns from this helper only; the
// calling test is marked failed but runs on.
void checkSelection(Rig &r, const QRect &expected)
{
    QCOMPARE(r.selection()->pixelGeometry(), expected);
    QCOMPARE(r.selection()->content(), r.screen->picture.copy(expected));
}

// SOF0/SOF2's sampling factors of each component: 0x11 for all three is
// full colour resolution (4:4:4).
QList<int> jpegSampling(const QByteArray &b)
{
    // Walks the JPEG segments from offset 2, just after the two-byte start marker. Anything but
    // 0xFF where a marker is due gives an empty list, which fails the caller's comparison with
    // three factors.
    for (int i = 2; i + 4 < b.size();) {
        if (quint8(b[i]) != 0xFF)
            return {};
        const int marker = quint8(b[i + 1]);
        const int length = quint8(b[i + 2]) << 8 | quint8(b[i + 3]);
        if (marker == 0xC0 || marker == 0xC2) {
            QList<int> out;
            // In a frame header the marker, length, precision, height and width take nine bytes,
            // so the component count is at i + 9. Each component then has three bytes, id,
            // sampling and table, which puts the sampling bytes at i + 11, i + 14 and i + 17.
            // Halved colour would typically show as 0x22 in the first.
            const int n = quint8(b[i + 9]);
            for (int c = 0; c < n; ++c)
                out << quint8(b[i + 11 + 3 * c]);
            return out;
        }
        // The length counts its own two bytes but not the two of the marker, hence the extra 2.
        i += 2 + length;
    }
    return {};
}

} // namespace

// Each test builds its own Rig, so no selection, message or clipboard content carries over from
// one to the next. The steps that need a live overlay run in the function handed to Rig::capture;
// what must hold afterwards is checked once that call has returned.
class CaptureOverlayTest : public QObject
{
    Q_OBJECT
private slots:
    void magnifierBeforeThePress();
    void readoutAndHandles();
    void handleAndInsideDrags_data();
    void handleAndInsideDrags();
    void keysCorrectTheSelection();
    void arrowsMoveThePointerBeforeThePress();
    void ctrlASelectsEverything();
    void cCopiesTheColour();
    void savesPngAndJpeg_data();
    void savesPngAndJpeg();
    void pinsTheSelection();
    void windowTakenByAClick_data();
    void windowTakenByAClick();
    void lastRegionAgain();
};

void CaptureOverlayTest::magnifierBeforeThePress()
{
    Rig r;
    QVERIFY(r.capture([&] {
        // One point has room around it; the other is 10 pixels from the right and bottom edges of
        // the 320 x 200 screen, so the magnifier's placement near a corner is covered too.
        for (QPoint p : {QPoint(100, 60), QPoint(310, 190)}) {
            r.move(p);
            platform::Canvas *m = magnifier(r);
            QVERIFY(m->isVisible());
            const QImage want = 放大镜图(r.screen->picture, p);
            QCOMPARE(m->pixelGeometry(), QRect(放大镜位置(p, want.size(), QRect(0, 0, 320, 200)), want.size()));
            QCOMPARE(m->content(), want);
        }
        // A move over the same stack of windows asks for the pointer once,
        // for the magnifier and the outline together.
        const int reads = r.screen->pointerReads;
        // Only the difference in the counter matters, as the earlier moves have already raised it.
        // The step is a single pixel, from 310 to 311, so the windows under the pointer stay the
        // same.
        r.move({311, 190});
        QCOMPARE(r.screen->pointerReads - reads, 1);
        QCOMPARE(magnifier(r)->content(), 放大镜图(r.screen->picture, QPoint(311, 190)));
        // Gone while dragging and once a selection exists.
        r.press(r.overlay(), Qt::LeftButton, {100, 100});
        QVERIFY(!magnifier(r)->isVisible());
        r.move({150, 130});
        QVERIFY(!magnifier(r)->isVisible());
        r.release(r.overlay(), Qt::LeftButton, {150, 130});
        r.move({20, 20});
        QVERIFY(!magnifier(r)->isVisible());
        // Back with the selection discarded.
        r.press(r.overlay(), Qt::RightButton, {20, 20});
        // No move comes between the right press and this check: discarding the selection must
        // itself bring the magnifier back.
        QVERIFY(magnifier(r)->isVisible());
    }));
}

void CaptureOverlayTest::readoutAndHandles()
{
    Rig r;
    QVERIFY(r.capture([&] {
        // Before the press: the size of what a click would take, here the
        // monitor.
        r.move({100, 100});
        QVERIFY(readout(r)->isVisible());
        QCOMPARE(readout(r)->text(), QStringLiteral("320 × 200"));
        r.press(r.overlay(), Qt::LeftButton, {100, 100});
        r.move({150, 130});
        // While dragging: the size, no handles yet.
        QVERIFY(readout(r)->isVisible());
        // The size is the plain difference of the two points, 150 - 100 by 130 - 100. The pixel
        // under the pointer at the end is therefore not part of the selection.
        QCOMPARE(readout(r)->text(), QStringLiteral("50 × 30"));
        QVERIFY(visibleHandles(r).isEmpty());
        r.release(r.overlay(), Qt::LeftButton, {150, 130});
        QCOMPARE(readout(r)->text(), QStringLiteral("50 × 30"));
        // Just above the top-left corner, clear of its handle.
        QCOMPARE(readout(r)->geometry().left(), 100);
        // Half a 7 pixel handle is 3 in whole numbers, then come 2 pixels of gap, and 1 more
        // because QRect::bottom() names the last row inside. The readout must end on row 94.
        QCOMPARE(readout(r)->geometry().bottom(), 100 - 7 / 2 - 2 - 1);
        QList<QRect> handles;
        for (auto *h : visibleHandles(r))
            handles << h->pixelGeometry();
        QList<QRect> want;
        for (const auto &h : 手柄矩形(QRect(100, 100, 50, 30), 7))
            want << h.矩形;
        // Both lists are put in order of row, then column, so the comparison does not depend on
        // the order in which the handles were created or computed.
        std::sort(handles.begin(), handles.end(), [](QRect a, QRect b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
        std::sort(want.begin(), want.end(), [](QRect a, QRect b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
        QCOMPARE(handles, want);
        // A selection at the top of the screen: the readout inside it.
        r.press(r.overlay(), Qt::RightButton, {5, 5});
        QCOMPARE(readout(r)->text(), QStringLiteral("320 × 200"));
        QVERIFY(visibleHandles(r).isEmpty());
        // A selection starting on row 2 leaves no room above it, so the readout goes below its top
        // edge: 2 + 3 + 2 puts it on row 7. The height is 40 - 2 = 38.
        r.drag({10, 2}, {{60, 40}});
        QCOMPARE(readout(r)->text(), QStringLiteral("50 × 38"));
        QCOMPARE(readout(r)->geometry().top(), 2 + 7 / 2 + 2);
    }));
}

// The last move minus the press gives the change in each row. For the bottom-right handle that is
// 20 by 20, so 50 x 30 becomes 70 x 50. The press was 1 pixel past the corner and that offset is
// kept; an edge that jumped to the pointer would give 71 x 51.
void CaptureOverlayTest::handleAndInsideDrags_data()
{
    QTest::addColumn<bool>("onSelection");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QList<QPoint>>("moves");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<Qt::CursorShape>("shape");
    // The selection is 100,100 50x30.
    QTest::newRow("bottom-right handle, outside part") << false << QPoint(151, 131) << QList<QPoint>{{160, 140}, {171, 151}}
                                                       << QRect(100, 100, 70, 50) << Qt::SizeFDiagCursor;
    // The pointer goes 8 pixels left, so the left edge moves from 100 to 92 and the width grows to
    // 58, while the right edge stays at 150.
    QTest::newRow("left handle") << false << QPoint(98, 114) << QList<QPoint>{{90, 114}} << QRect(92, 100, 58, 30)
                                 << Qt::SizeHorCursor;
    // Moving down 81 would put the top edge at 181, below the bottom at 130. It stops at 129 and
    // leaves one row; the selection does not turn over.
    QTest::newRow("top handle past the bottom: 1 high") << false << QPoint(124, 99)
                                                        << QList<QPoint>{{124, 180}} << QRect(100, 129, 50, 1)
                                                        << Qt::SizeVerCursor;
    // The shift counts from the press, not from the previous move: (130, 105) - (120, 110) is (10,
    // -5), which gives 110, 95. Adding up both moves' distances from the press would end
    // elsewhere.
    QTest::newRow("inside: moved") << true << QPoint(120, 110) << QList<QPoint>{{125, 100}, {130, 105}}
                                   << QRect(110, 95, 50, 30) << Qt::SizeAllCursor;
    // The shift of (-170, -160) would put the corner at (-70, -60). It is held at 0, 0 and the
    // size stays 50 x 30, so the selection is pushed back whole and not cut.
    QTest::newRow("inside: kept on the screen") << true << QPoint(120, 110) << QList<QPoint>{{-50, -50}}
                                                << QRect(0, 0, 50, 30) << Qt::SizeAllCursor;
}

void CaptureOverlayTest::handleAndInsideDrags()
{
    QFETCH(bool, onSelection);
    QFETCH(QPoint, press);
    QFETCH(QList<QPoint>, moves);
    QFETCH(QRect, expected);
    QFETCH(Qt::CursorShape, shape);
    Rig r;
    QVERIFY(r.capture([&] {
        r.drag({100, 100}, {{150, 130}});
        // Forgets what the first drag reported, so the empty list checked at the end speaks for
        // the correction alone.
        r.messages->shown.clear();
        // Hovering shows what a press would do.
        r.move(press);
        QCOMPARE(r.overlay()->cursor().shape(), shape);
        // A press inside lands on the selection's own canvas and is given in that canvas's
        // coordinates, so (120, 110) becomes (20, 10). The handles' presses go to the overlay in
        // screen coordinates.
        if (onSelection)
            r.press(r.selection(), Qt::LeftButton, press - QPoint(100, 100));
        else
            r.press(r.overlay(), Qt::LeftButton, press);
        for (QPoint p : moves) {
            r.move(p);
            // The overlay must hold the mouse during the whole drag, even when the press was on
            // the selection; the release has to give it up again, as checked below.
            QCOMPARE(QWidget::mouseGrabber(), r.overlay());
        }
        r.release(r.overlay(), Qt::LeftButton, moves.last());
        checkSelection(r, expected);
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        QVERIFY(r.值.已截取);
        // No second release message.
        QVERIFY(r.messages->shown.isEmpty());
        QCOMPARE(readout(r)->text(), QStringLiteral("%1 × %2").arg(expected.width()).arg(expected.height()));
    }));
}

void CaptureOverlayTest::keysCorrectTheSelection()
{
    Rig r;
    QVERIFY(r.capture([&] {
        r.drag({100, 100}, {{150, 130}});
        r.messages->shown.clear();
        // An arrow moves the selection by 1 pixel, and with Ctrl by 10. With Shift the corner
        // stays and the right or bottom edge moves instead, so Shift+Right makes 50 wide into 51
        // and Shift+Ctrl+Up makes 30 high into 20.
        key(r, Qt::Key_Right);
        checkSelection(r, QRect(101, 100, 50, 30));
        key(r, Qt::Key_Down, Qt::ControlModifier);
        checkSelection(r, QRect(101, 110, 50, 30));
        key(r, Qt::Key_Right, Qt::ShiftModifier);
        checkSelection(r, QRect(101, 110, 51, 30));
        key(r, Qt::Key_Up, Qt::ShiftModifier | Qt::ControlModifier);
        checkSelection(r, QRect(101, 110, 51, 20));
        // Three steps of 10 take the left edge from 101 to 71, each starting from where the last
        // one ended.
        key(r, Qt::Key_Left, Qt::ControlModifier);
        key(r, Qt::Key_Left, Qt::ControlModifier);
        key(r, Qt::Key_Left, Qt::ControlModifier);
        checkSelection(r, QRect(71, 110, 51, 20));
        QVERIFY(r.messages->shown.isEmpty());
        QCOMPARE(readout(r)->text(), QStringLiteral("51 × 20"));
        // The corrected selection is what is saved.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("moved.bmp"));
        r.dialogs->answer = path;
        r.doubleClick(r.selection(), {5, 5});
        QImage saved(path);
        // Comparing two QImages takes their format into account, and the file may load in another
        // one than the screen's picture, so it is converted first.
        QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), r.screen->picture.copy(71, 110, 51, 20));
    }));
}

void CaptureOverlayTest::arrowsMoveThePointerBeforeThePress()
{
    Rig r;
    QVERIFY(r.capture([&] {
        r.move({100, 60});
        // With no selection the same keys move the pointer instead, and here Shift is the one that
        // makes the step 10.
        key(r, Qt::Key_Right);
        QCOMPARE(r.screen->pointerAt, QPoint(101, 60));
        key(r, Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(r.screen->pointerAt, QPoint(101, 50));
        // Kept on the desktop.
        r.move({2, 195});
        key(r, Qt::Key_Left, Qt::ShiftModifier);
        key(r, Qt::Key_Down, Qt::ShiftModifier);
        // From (2, 195) the steps lead to -8 and 205. Each is held at the edge, and the lowest row
        // of a 200 pixel high desktop is 199.
        QCOMPARE(r.screen->pointerAt, QPoint(0, 199));
    }));
}

void CaptureOverlayTest::ctrlASelectsEverything()
{
    Rig r;
    // The second monitor is 50 rows shorter than the picture, so the two selections differ in a
    // visible way: the first Ctrl+A takes the monitor under the pointer, the second the whole 320
    // x 200, including the corner that belongs to no monitor.
    r.screen->monitorRects = {QRect(0, 0, 200, 200), QRect(200, 0, 120, 150)};
    QVERIFY(r.capture([&] {
        r.move({250, 20});
        key(r, Qt::Key_A, Qt::ControlModifier);
        checkSelection(r, QRect(200, 0, 120, 150));
        QVERIFY(r.值.已截取);
        // Unlike a click or a drag, Ctrl+A makes its selection without the release message, though
        // the capture counts as taken just the same.
        QVERIFY(r.messages->shown.isEmpty());
        key(r, Qt::Key_A, Qt::ControlModifier);
        checkSelection(r, QRect(0, 0, 320, 200));
        QCOMPARE(readout(r)->text(), QStringLiteral("320 × 200"));
    }));
}

void CaptureOverlayTest::cCopiesTheColour()
{
    Rig r;
    QVERIFY(r.capture([&] {
        r.move({100, 60});
        key(r, Qt::Key_C);
        const QRgb c = r.screen->picture.pixel(100, 60);
        // The colour is that of the frozen picture under the pointer, written as # and two
        // upper-case hex digits each for red, green and blue.
        QCOMPARE(r.clipboard->text, QString::asprintf("#%02X%02X%02X", qRed(c), qGreen(c), qBlue(c)));
        // The capture goes on.
        QVERIFY(r.overlay());
    }));
}

void CaptureOverlayTest::savesPngAndJpeg_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("png") << "shot.png" << QByteArray("png");
    QTest::newRow("jpg") << "shot.jpg" << QByteArray("jpeg");
    QTest::newRow("jpeg, upper case") << "shot.JPEG" << QByteArray("jpeg");
    // A suffix that is none of the known ones keeps the chosen file name, but the content written
    // is BMP.
    QTest::newRow("other suffix: BMP") << "shot.gif" << QByteArray("bmp");
}

void CaptureOverlayTest::savesPngAndJpeg()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    Rig r;
    r.dialogs->answer = path;
    QVERIFY(r.capture([&] {
        r.drag({100, 100}, {{150, 130}});
        r.doubleClick(r.selection(), {5, 5});
    }));
    QCOMPARE(r.messages->shown.last(), QString::fromUtf8("图片截取成功！"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QBuffer buffer(const_cast<QByteArray *>(&bytes));
    // The reader gets bytes without a file name, so the format it reports comes from the content
    // and a wrong suffix cannot hide a wrong encoding.
    QImageReader reader(&buffer);
    QCOMPARE(reader.format(), format);
    const QImage got = reader.read().convertToFormat(QImage::Format_RGB32);
    const QImage want = r.screen->picture.copy(100, 100, 50, 30);
    QCOMPARE(got.size(), want.size());
    if (format == "jpeg") {
        QCOMPARE(jpegSampling(bytes), (QList<int>{0x11, 0x11, 0x11}));
        // Quality 95: every channel within a few levels.
        int worst = 0;
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x) {
                const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
                // Keeps the largest difference found in any channel of any pixel, so a single bad
                // spot fails the test and is not averaged away.
                worst = std::max({worst, qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))});
            }
        QVERIFY2(worst <= 24, qPrintable(QString::number(worst)));
    } else {
        // PNG and BMP lose nothing, so here every pixel must be equal.
        QCOMPARE(got, want);
    }
}

void CaptureOverlayTest::pinsTheSelection()
{
    Rig r;
    QVERIFY(r.capture([&] {
        r.drag({100, 100}, {{150, 130}});
        key(r, Qt::Key_T, Qt::ControlModifier);
    }));
    // Objects released with deleteLater() go only when this event is handled, and no event loop is
    // running here to do so. Without the call the overlay could still be there on the next line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!r.overlay());
    QVERIFY(r.ui.窗口_主界面->isVisible());
    PinnedPicture *pin = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<PinnedPicture *>(w); p && p->isVisible())
            pin = p;
    QVERIFY(pin);
    QCOMPARE(pin->picture(), r.screen->picture.copy(100, 100, 50, 30));
    // The picture appears exactly over the place it was taken from, at its original size.
    QCOMPARE(pin->geometry(), QRect(100, 100, 50, 30));
    QVERIFY(pin->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(pin->windowFlags() & Qt::FramelessWindowHint);
    // The wheel zooms between 10% and 500%.
    for (int i = 0; i < 3; ++i) {
        // An angle of 120 is one notch of an ordinary wheel. Three notches give 130, so each adds
        // 10 points to the starting 100 and does not multiply; 50 x 30 then becomes 65 x 39.
        QWheelEvent up(QPointF(5, 5), QPointF(105, 105), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(pin, &up);
    }
    QCOMPARE(pin->zoomPercent(), 130);
    QCOMPARE(pin->geometry().size(), QSize(65, 39));
    pin->setZoomPercent(1000);
    QCOMPARE(pin->zoomPercent(), 500);
    pin->setZoomPercent(1);
    QCOMPARE(pin->zoomPercent(), 10);
    // Ctrl+C copies it; Esc closes it (once it has the keyboard, as after
    // a click on it).
    pin->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(pin));
    QTest::keyClick(pin, Qt::Key_C, Qt::ControlModifier);
    // The zoom is at 10% by now, yet the copy has the full 50 x 30 pixels: zooming changes the
    // window, not the picture.
    QCOMPARE(r.clipboard->image, r.screen->picture.copy(100, 100, 50, 30));
    // A QPointer turns null when its object is destroyed, which makes the deletion visible; the
    // plain pointer would be left dangling.
    QPointer<PinnedPicture> alive(pin);
    QTest::keyClick(pin, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!alive);
}

void CaptureOverlayTest::windowTakenByAClick_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("tabs");
    QTest::addColumn<int>("wheel");
    QTest::addColumn<QPoint>("moved"); // between press and release
    QTest::addColumn<QRect>("outlined");
    QTest::addColumn<QRect>("selected");
    // The first two rectangles overlap in columns 100 to 159 and rows 60 to 109. The point (120,
    // 80) lies in both, so three choices are stacked there: the top window, the one beneath and
    // the monitor.
    const QRect 上(40, 30, 120, 80), 下(100, 60, 150, 100), 屏(0, 0, 320, 200);
    QTest::newRow("the top window") << QPoint(60, 50) << 0 << 0 << QPoint() << 上 << 上;
    // 40 + 120 - 1 and 30 + 80 - 1: one pixel further either way is outside the window.
    QTest::newRow("its last pixel") << QPoint(159, 109) << 0 << 0 << QPoint() << 上 << 上;
    QTest::newRow("Tab: the one beneath") << QPoint(120, 80) << 1 << 0 << QPoint() << 下 << 下;
    QTest::newRow("Tab twice: the monitor") << QPoint(120, 80) << 2 << 0 << QPoint() << 屏 << 屏;
    QTest::newRow("Tab thrice: the top again") << QPoint(120, 80) << 3 << 0 << QPoint() << 上 << 上;
    QTest::newRow("wheel down: the one beneath") << QPoint(120, 80) << 0 << -1 << QPoint() << 下 << 下;
    QTest::newRow("the wheel stops at the monitor") << QPoint(120, 80) << 0 << -5 << QPoint() << 屏 << 屏;
    QTest::newRow("background: the monitor") << QPoint(300, 180) << 0 << 0 << QPoint() << 屏 << 屏;
    QTest::newRow("2 px off is still a click") << QPoint(60, 50) << 0 << 0 << QPoint(2, -1) << 上 << 上;
    // The outline still shows the window before the press, but the selection becomes the rectangle
    // dragged, from (60, 50) and 3 pixels each way.
    QTest::newRow("3 px off is a drag") << QPoint(60, 50) << 0 << 0 << QPoint(3, 3) << 上 << QRect(60, 50, 3, 3);
}

void CaptureOverlayTest::windowTakenByAClick()
{
    QFETCH(QPoint, at);
    QFETCH(int, tabs);
    QFETCH(int, wheel);
    QFETCH(QPoint, moved);
    QFETCH(QRect, outlined);
    QFETCH(QRect, selected);
    Rig r;
    // The list runs from the topmost window down, which is why the first one wins where they
    // overlap.
    r.windows->frames = {QRect(40, 30, 120, 80), QRect(100, 60, 150, 100)};
    QVERIFY(r.capture([&] {
        r.move(at);
        for (int i = 0; i < tabs; ++i)
            key(r, Qt::Key_Tab);
        r.wheel(wheel);
        QCOMPARE(outline(r), outlined);
        QVERIFY(readout(r)->isVisible());
        QCOMPARE(readout(r)->text(), 尺寸文本(outlined.size()));
        r.press(r.overlay(), Qt::LeftButton, at);
        // The outline goes at the press already, before it is known whether a click or a drag will
        // follow.
        QVERIFY(outline(r).isNull());
        if (!moved.isNull())
            r.move(at + moved);
        r.release(r.overlay(), Qt::LeftButton, at + moved);
        // Complete as after a drag: the frozen pixels, the message, the bar.
        checkSelection(r, selected);
        QCOMPARE(r.messages->shown, QStringList{kReleased});
        QVERIFY(toolbarShown(r));
        QCOMPARE(readout(r)->text(), 尺寸文本(selected.size()));
        QVERIFY(outline(r).isNull());
    }));
    // Our own main window is never among them.
    QCOMPARE(r.windows->leftOut, r.ui.窗口_主界面->winId());
}

void CaptureOverlayTest::lastRegionAgain()
{
    Rig r;
    QAction *last = r.ui.截图.动作_截取上次区域;
    QCOMPARE(last->text(), QString::fromUtf8("截取上次区域"));
    // None yet: a plain capture.
    QVERIFY(r.capture([&] { QVERIFY(!r.selection()->isVisible()); }, [&] { last->trigger(); }));
    // Nothing is saved or copied in this capture; making the selection is enough for its rectangle
    // to be remembered.
    QVERIFY(r.capture([&] { r.drag({100, 100}, {{150, 130}}); }));
    // The screen has changed since: the rectangle is the same, its pixels new.
    r.screen->picture = r.screen->picture.mirrored(true, false);
    r.messages->shown.clear();
    // The second function starts the capture, here through the menu action. The selection must be
    // there when the first one runs, without any drag.
    QVERIFY(r.capture(
        [&] {
            checkSelection(r, QRect(100, 100, 50, 30));
            QVERIFY(toolbarShown(r));
            QVERIFY(r.messages->shown.isEmpty());
            r.copy();
        },
        [&] { last->trigger(); }));
    // The picture is mirrored by now, so pixels kept from the earlier capture would not match.
    QCOMPARE(r.clipboard->image, r.screen->picture.copy(100, 100, 50, 30));
}

// Creates no QApplication, which the windows under test need, so the caller must have one ready.
// The result is 0 only if no test failed.
int runOverlayTests(int argc, char **argv)
{
    CaptureOverlayTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_overlay.moc"
