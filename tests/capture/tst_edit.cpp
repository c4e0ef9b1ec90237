// Correcting a selection and what the dimmed screen draws, as pure logic on
// device-pixel rectangles and a frozen picture: handles, drags, keys, Ctrl+A,
// the magnifier's picture and the places of the magnifier and the readout.
#include "capture/markup_toolbar.h"
#include "capture/overlay_drawing.h"
#include "capture/selection_edit.h"
#include "capture/window_pick.h"
#include "picker/magnifier_maths.h"
#include "picker/pointer_keys.h"
#include "pattern.h"

#include <QTest>

#include <cmath>

using namespace qorv;
// The data tables below carry these types as columns, and QFETCH reads them back by type.
Q_DECLARE_METATYPE(选区部位)
Q_DECLARE_METATYPE(std::optional<QRect>)
Q_DECLARE_METATYPE(std::optional<QPoint>)
Q_DECLARE_METATYPE(std::vector<QRect>)

namespace {

// The last pixel is (999, 799), so a 50x30 selection can start no further than (950, 770).
const QRect 桌面(0, 0, 1000, 800);

const QRect 选区(100, 100, 50, 30); // columns 100-149, rows 100-129

} // namespace

// Qt Test pairs each slot with the `_data` slot of the same name and runs it once per row; a
// QFETCH variable must match its column in name and type. The picture and cursor tests have no
// table and run once.
class CaptureEditTest : public QObject
{
    Q_OBJECT
private slots:
    void hitTest_data();
    void hitTest();
    void drag_data();
    void drag();
    void keys_data();
    void keys();
    void pointerKeys_data();
    void pointerKeys();
    void selectAll_data();
    void selectAll();
    void toolbarPlace_data();
    void toolbarPlace();
    void readoutPlace_data();
    void readoutPlace();
    void magnifierPlace_data();
    void magnifierPlace();
    void magnifierPicture();
    void magnifierReadout_data();
    void magnifierReadout();
    void cursorShapes();
    void underThePointer_data();
    void underThePointer();
    void layerSteps_data();
    void layerSteps();
    void clickOrDrag_data();
    void clickOrDrag();
};

// A 7 pixel handle reaches 3 pixels either way from its centre, and the tolerance adds 2. A point
// therefore hits a handle up to 5 pixels off on both axes: 95 still takes the corner at 100, while
// 94 does not.
void CaptureEditTest::hitTest_data()
{
    QTest::addColumn<QRect>("selection");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<选区部位>("part");
    using enum 选区部位;
    // Handles of 7 pixels centred on the corner pixels and the edges' middle
    // pixels (column 124, row 114), taken up to 2 pixels off.
    QTest::newRow("top-left corner") << 选区 << QPoint(100, 100) << 左上;
    QTest::newRow("top-left, outside") << 选区 << QPoint(97, 97) << 左上;
    QTest::newRow("top-left, within tolerance") << 选区 << QPoint(95, 95) << 左上;
    QTest::newRow("past the tolerance") << 选区 << QPoint(94, 94) << 无;
    QTest::newRow("top edge middle") << 选区 << QPoint(124, 99) << 上;
    QTest::newRow("top-right corner") << 选区 << QPoint(149, 100) << 右上;
    QTest::newRow("right edge middle") << 选区 << QPoint(152, 114) << 右;
    QTest::newRow("bottom-right corner") << 选区 << QPoint(149, 129) << 右下;
    QTest::newRow("bottom edge middle") << 选区 << QPoint(124, 131) << 下;
    QTest::newRow("bottom-left corner") << 选区 << QPoint(100, 129) << 左下;
    QTest::newRow("left edge middle") << 选区 << QPoint(98, 114) << 左;
    QTest::newRow("inside") << 选区 << QPoint(112, 107) << 内部;
    // Column 112 is 12 away from both the corner's column 100 and the middle handle's column 124,
    // so neither takes it. Row 100 belongs to the selection, which makes it the inside; row 96 in
    // the next case does not.
    QTest::newRow("on the top edge between handles") << 选区 << QPoint(112, 100) << 内部;
    QTest::newRow("outside between handles") << 选区 << QPoint(112, 96) << 无;
    // Too small to keep the handles apart: the bottom-right corner wins.
    QTest::newRow("1x1 selection") << QRect(300, 300, 1, 1) << QPoint(300, 300) << 右下;
    // The corner pixels are at 300 and 302, so every handle lies within reach of this point and
    // the result rests on the order of precedence alone.
    QTest::newRow("3x3, top-left pixel") << QRect(300, 300, 3, 3) << QPoint(300, 300) << 右下;
}

void CaptureEditTest::hitTest()
{
    QFETCH(QRect, selection);
    QFETCH(QPoint, point);
    QFETCH(选区部位, part);
    QCOMPARE(选区命中(selection, point, 7), part);
}

// Each row starts from the same 50x30 selection at (100, 100). An edge follows the pointer on its
// own axis only, a corner on both, and the inside moves the whole rectangle without changing its
// size.
void CaptureEditTest::drag_data()
{
    QTest::addColumn<选区部位>("part");
    QTest::addColumn<QPoint>("by");
    QTest::addColumn<QRect>("expected");
    using enum 选区部位;
    QTest::newRow("move") << 内部 << QPoint(7, -3) << QRect(107, 97, 50, 30);
    // 100 - 500 would be -400; the move is held at 0 and the width stays 50, where a resize would
    // have changed it.
    QTest::newRow("move past the left edge stops there") << 内部 << QPoint(-500, 0) << QRect(0, 100, 50, 30);
    QTest::newRow("move past the bottom-right") << 内部 << QPoint(2000, 2000) << QRect(950, 770, 50, 30);
    // The 99 pixels of vertical movement must leave the height alone.
    QTest::newRow("right edge wider") << 右 << QPoint(10, 99) << QRect(100, 100, 60, 30);
    QTest::newRow("left edge wider") << 左 << QPoint(-10, 5) << QRect(90, 100, 60, 30);
    QTest::newRow("top edge taller") << 上 << QPoint(3, -20) << QRect(100, 80, 50, 50);
    QTest::newRow("bottom edge shorter") << 下 << QPoint(0, -10) << QRect(100, 100, 50, 20);
    QTest::newRow("bottom-right corner") << 右下 << QPoint(5, 6) << QRect(100, 100, 55, 36);
    QTest::newRow("top-left corner") << 左上 << QPoint(-5, -6) << QRect(95, 94, 55, 36);
    // Moving the top down by 4 shortens the height from 30 to 26, while the bottom row stays 129.
    QTest::newRow("top-right corner") << 右上 << QPoint(5, 4) << QRect(100, 104, 55, 26);
    QTest::newRow("bottom-left corner") << 左下 << QPoint(4, 5) << QRect(104, 100, 46, 35);
    // Never smaller than 1x1: an edge stops a pixel short of the opposite one.
    QTest::newRow("right edge past the left") << 右 << QPoint(-200, 0) << QRect(100, 100, 1, 30);
    // The left edge stops on column 149, the last column of the selection, and not on 150, which
    // would leave a width of zero.
    QTest::newRow("left edge past the right") << 左 << QPoint(200, 0) << QRect(149, 100, 1, 30);
    QTest::newRow("top-left past the bottom-right") << 左上 << QPoint(80, 80) << QRect(149, 129, 1, 1);
    // Never off the frozen desktop.
    QTest::newRow("left edge past the desktop") << 左 << QPoint(-300, 0) << QRect(0, 100, 150, 30);
    // The top-left corner stays, so the most that fits is 1000 - 100 by 800 - 100.
    QTest::newRow("bottom-right past the desktop") << 右下 << QPoint(5000, 5000) << QRect(100, 100, 900, 700);
    QTest::newRow("no part") << 无 << QPoint(10, 10) << 选区;
}

void CaptureEditTest::drag()
{
    QFETCH(选区部位, part);
    QFETCH(QPoint, by);
    QFETCH(QRect, expected);
    // The press need not be on the edge's own pixel: the edge moves by as
    // much as the pointer.
    const QPoint press(123, 456);
    // The drag is made from the press point and the starting rectangle, then given the pointer's
    // present position, not a distance: from (123, 456) to (133, 555) the right edge must move by
    // 10.
    QCOMPARE(选区拖动(part, press, 选区).到(press + by, 桌面), expected);
}

// A plain arrow moves the selection by 1, Ctrl makes the step 10, and Shift resizes by the right
// or bottom edge with the top-left corner fixed. An empty optional means that the key is not one
// for the selection.
void CaptureEditTest::keys_data()
{
    QTest::addColumn<QRect>("selection");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<std::optional<QRect>>("expected");
    const auto none = Qt::KeyboardModifiers();
    const auto shift = Qt::KeyboardModifiers(Qt::ShiftModifier);
    const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
    const auto both = shift | ctrl;
    const auto r = [](int x, int y, int w, int h) { return std::optional<QRect>(QRect(x, y, w, h)); };
    QTest::newRow("Left") << 选区 << int(Qt::Key_Left) << none << r(99, 100, 50, 30);
    QTest::newRow("Right") << 选区 << int(Qt::Key_Right) << none << r(101, 100, 50, 30);
    QTest::newRow("Up") << 选区 << int(Qt::Key_Up) << none << r(100, 99, 50, 30);
    QTest::newRow("Down") << 选区 << int(Qt::Key_Down) << none << r(100, 101, 50, 30);
    QTest::newRow("Ctrl+Down") << 选区 << int(Qt::Key_Down) << ctrl << r(100, 110, 50, 30);
    QTest::newRow("Ctrl+Left") << 选区 << int(Qt::Key_Left) << ctrl << r(90, 100, 50, 30);
    QTest::newRow("Shift+Right wider") << 选区 << int(Qt::Key_Right) << shift << r(100, 100, 51, 30);
    QTest::newRow("Shift+Left narrower") << 选区 << int(Qt::Key_Left) << shift << r(100, 100, 49, 30);
    QTest::newRow("Shift+Down taller") << 选区 << int(Qt::Key_Down) << shift << r(100, 100, 50, 31);
    QTest::newRow("Shift+Up shorter") << 选区 << int(Qt::Key_Up) << shift << r(100, 100, 50, 29);
    QTest::newRow("Ctrl+Shift+Right") << 选区 << int(Qt::Key_Right) << both << r(100, 100, 60, 30);
    // Keypad arrows arrive with KeypadModifier set, so the modifiers cannot simply be compared
    // with none.
    QTest::newRow("keypad arrow") << 选区 << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                  << r(101, 100, 50, 30);
    // The desktop's edges and the 1x1 floor.
    QTest::newRow("Left at the left edge") << QRect(0, 5, 10, 10) << int(Qt::Key_Left) << none << r(0, 5, 10, 10);
    // 4 - 10 is held at 0 and the width is kept: a move is stopped by the edge, not cut by it.
    QTest::newRow("Ctrl+Left near the edge") << QRect(4, 5, 10, 10) << int(Qt::Key_Left) << ctrl << r(0, 5, 10, 10);
    // 785 + 10 would be 795, but a rectangle 10 high can start no lower than 790.
    QTest::newRow("Ctrl+Down near the bottom") << QRect(0, 785, 10, 10) << int(Qt::Key_Down) << ctrl
                                               << r(0, 790, 10, 10);
    // At the floor the same rectangle comes back, not an empty optional: the key is still taken
    // although nothing changes.
    QTest::newRow("Shift+Left at 1 wide") << QRect(5, 5, 1, 10) << int(Qt::Key_Left) << shift << r(5, 5, 1, 10);
    // 4 - 10 would be negative; the height stops at 1.
    QTest::newRow("Ctrl+Shift+Up at 4 high") << QRect(5, 5, 10, 4) << int(Qt::Key_Up) << both << r(5, 5, 10, 1);
    QTest::newRow("Shift+Right at the right edge") << QRect(990, 5, 10, 10) << int(Qt::Key_Right) << shift
                                                   << r(990, 5, 10, 10);
    // The selection ends at 780 + 15 = 795, which leaves 5 rows, so it grows to 20 and not to 25.
    QTest::newRow("Ctrl+Shift+Down near the bottom") << QRect(0, 780, 10, 15) << int(Qt::Key_Down) << both
                                                     << r(0, 780, 10, 20);
    QTest::newRow("Alt+Left is not ours") << 选区 << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::AltModifier)
                                          << std::optional<QRect>();
    QTest::newRow("a letter") << 选区 << int(Qt::Key_X) << none << std::optional<QRect>();
}

void CaptureEditTest::keys()
{
    QFETCH(QRect, selection);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(std::optional<QRect>, expected);
    QCOMPARE(按键调整选区(selection, key, modifiers, 桌面), expected);
}

// These arrows move the pointer, with y growing downwards. Here Shift makes the step 10, whereas
// for the selection Ctrl does that and Shift resizes.
void CaptureEditTest::pointerKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<std::optional<QPoint>>("step");
    const auto none = Qt::KeyboardModifiers();
    const auto shift = Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("Left") << int(Qt::Key_Left) << none << std::optional<QPoint>(QPoint(-1, 0));
    QTest::newRow("Down") << int(Qt::Key_Down) << none << std::optional<QPoint>(QPoint(0, 1));
    QTest::newRow("Shift+Right") << int(Qt::Key_Right) << shift << std::optional<QPoint>(QPoint(10, 0));
    QTest::newRow("Shift+Up") << int(Qt::Key_Up) << shift << std::optional<QPoint>(QPoint(0, -10));
    // Ctrl with an arrow gives no step at all, rather than falling back to one pixel.
    QTest::newRow("Ctrl+Up is not ours") << int(Qt::Key_Up) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                         << std::optional<QPoint>();
    QTest::newRow("Return") << int(Qt::Key_Return) << none << std::optional<QPoint>();
}

void CaptureEditTest::pointerKeys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(std::optional<QPoint>, step);
    QCOMPARE(指针按键步长(key, modifiers), step);
}

void CaptureEditTest::selectAll_data()
{
    QTest::addColumn<QRect>("current");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QRect>("expected");
    // The right monitor is 56 rows shorter than the left, so rows 1024 to 1079 below it are part
    // of the desktop but of no monitor.
    const QRect left(0, 0, 1920, 1080), right(1920, 0, 1280, 1024), desk(0, 0, 3200, 1080);
    QTest::newRow("no selection: the monitor under the pointer") << QRect(16, 16, 1, 1) << false << QPoint(2000, 10)
                                                                 << right;
    QTest::newRow("another selection: the monitor") << QRect(5, 5, 50, 50) << true << QPoint(10, 10) << left;
    // Selecting all a second time widens from monitor to desktop, and the next row shows a third
    // time going back to the monitor.
    QTest::newRow("the monitor already: the whole desktop") << right << true << QPoint(2000, 10) << desk;
    QTest::newRow("the desktop already: the monitor again") << desk << true << QPoint(2000, 10) << right;
    // Point (2500, 1050) is on no monitor: it is 27 rows below the right one's last row but 581
    // columns past the left one's last column.
    QTest::newRow("pointer below the short monitor: the nearest") << QRect() << false << QPoint(2500, 1050)
                                                                  << right;
    // The rectangle equals the monitor's but is not selected, so it must not count as a first
    // press; otherwise this would give the whole desktop.
    QTest::newRow("a monitor's own rectangle, hidden: the monitor") << right << false << QPoint(2000, 10) << right;
}

// Every row is checked again with an empty monitor list, where the answer must be the desktop
// whatever the current rectangle, the flag or the pointer, even one outside that smaller desktop.
void CaptureEditTest::selectAll()
{
    QFETCH(QRect, current);
    QFETCH(bool, selected);
    QFETCH(QPoint, pointer);
    QFETCH(QRect, expected);
    const std::vector<QRect> monitors{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    QCOMPARE(全选(current, selected, monitors, pointer, QRect(0, 0, 3200, 1080)), expected);
    // One monitor: the monitor is the desktop.
    QCOMPARE(全选(current, selected, {}, pointer, 桌面), 桌面);
}

// Above the selection, the readout's top is the selection's top less its height of 16 and the gap:
// 100 - 16 - 2 = 82. If that is negative it goes inside, the gap below the selection's top.
void CaptureEditTest::readoutPlace_data()
{
    QTest::addColumn<QRect>("selection");
    QTest::addColumn<int>("gap");
    QTest::addColumn<QPoint>("expected");
    // A 60x16 readout.
    QTest::newRow("room above") << 选区 << 2 << QPoint(100, 82);
    QTest::newRow("room above, clear of large handles") << 选区 << 9 << QPoint(100, 75);
    QTest::newRow("exactly room above") << QRect(10, 18, 5, 5) << 2 << QPoint(10, 0);
    // 17 - 16 - 2 = -1 is one pixel short, so it goes inside at 17 + 2 = 19; the row before,
    // starting at 18, just fits at 0.
    QTest::newRow("no room above: inside") << QRect(10, 17, 5, 5) << 2 << QPoint(10, 19);
    QTest::newRow("no room above for large handles: inside") << QRect(10, 20, 5, 5) << 9 << QPoint(10, 29);
    QTest::newRow("at the top of the desktop") << QRect(0, 0, 1000, 800) << 2 << QPoint(0, 2);
    // Starting at 980 it would end at 1040, so it is shifted left to 1000 - 60 = 940; the vertical
    // place is unaffected.
    QTest::newRow("at the right edge: kept on the desktop") << QRect(980, 300, 20, 20) << 2 << QPoint(940, 282);
}

void CaptureEditTest::readoutPlace()
{
    QFETCH(QRect, selection);
    QFETCH(int, gap);
    QFETCH(QPoint, expected);
    QCOMPARE(尺寸标签位置(selection, QSize(60, 16), 桌面, gap), expected);
    // Width comes first, with a multiplication sign between spaces and not the letter x: "50 ×
    // 30".
    QCOMPARE(尺寸文本(selection.size()), QStringLiteral("%1 × %2").arg(selection.width()).arg(selection.height()));
}

// Each axis switches sides on its own when the magnifier would leave the desktop, so it never
// covers the pointer.
void CaptureEditTest::magnifierPlace_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QPoint>("expected");
    // A 100x50 magnifier, 20 pixels from the pointer.
    QTest::newRow("room below right") << QPoint(300, 300) << QPoint(320, 320);
    // 900 + 20 + 100 = 1020 passes the right edge, so x becomes 900 - 20 - 100 = 780, while y
    // keeps its place below the pointer.
    QTest::newRow("near the right edge: left of the pointer") << QPoint(900, 300) << QPoint(780, 320);
    QTest::newRow("near the bottom: above") << QPoint(300, 760) << QPoint(320, 690);
    // Both axes switch: 999 - 120 = 879 and 799 - 70 = 729.
    QTest::newRow("bottom-right corner") << QPoint(999, 799) << QPoint(879, 729);
    QTest::newRow("top-left corner") << QPoint(0, 0) << QPoint(20, 20);
}

void CaptureEditTest::magnifierPlace()
{
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, expected);
    QCOMPARE(放大镜位置(pointer, QSize(100, 50), 桌面), expected);
}

// Recomputes each pixel of the enlarged area from the frozen picture, for pointers inside it and
// at two opposite corners. QFAIL returns from the test, so only the first wrong pixel is reported.
void CaptureEditTest::magnifierPicture()
{
    const QImage frozen = rig::pattern({320, 200});
    for (QPoint pointer : {QPoint(100, 60), QPoint(0, 0), QPoint(319, 199), QPoint(15, 10)}) {
        const QImage m = 放大镜图(frozen, pointer);
        QCOMPARE(m.size(), 放大镜大小());
        const QPoint 中 = 取色点(放大区大小);
        // The enlarged area starts one pixel in, inside the border.
        for (int y = 0; y < 放大区大小.height(); ++y) {
            for (int x = 0; x < 放大区大小.width(); ++x) {
                const QRgb got = m.pixel(x + 1, y + 1);
                // The crosshair covers one whole column and one whole row, so those pixels are
                // checked for grey and not against the picture.
                if (x == 中.x() || y == 中.y()) {
                    if (got != qRgb(128, 128, 128))
                        QFAIL(qPrintable(QStringLiteral("crosshair missing at %1,%2").arg(x).arg(y)));
                    continue;
                }
                // Canvas pixel (x, y) shows screen pixel floor((x - 中) / 5) from the pointer.
                const QPoint src(pointer.x() + int(std::floor((x - 中.x()) / 5.0)),
                                 pointer.y() + int(std::floor((y - 中.y()) / 5.0)));
                // The floor above matters left of and above the crosshair: an offset of -1 must
                // give screen pixel -1, where integer division would give 0 and make the pointer's
                // own block too wide. A source pixel off the picture is expected to be black.
                const QRgb want = frozen.valid(src) ? frozen.pixel(src) : qRgb(0, 0, 0);
                // Only red, green and blue are compared; the top byte is masked out.
                if ((got & 0xffffff) != (want & 0xffffff))
                    QFAIL(qPrintable(QStringLiteral("pointer %1,%2: pixel %3,%4 is %5, not %6")
                                         .arg(pointer.x()).arg(pointer.y()).arg(x).arg(y)
                                         .arg(got, 6, 16).arg(want, 6, 16)));
            }
        }
    }
}

// The three lines are the position, the colour in hexadecimal and the colour in decimal. The
// position is the picture's pixel plus the desktop's corner, so that it reads in screen
// coordinates.
void CaptureEditTest::magnifierReadout_data()
{
    QTest::addColumn<QRgb>("pixel");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QPoint>("corner");
    QTest::addColumn<QStringList>("lines");
    // Red first, as web colours are written, whatever order the value keeps.
    QTest::newRow("red") << qRgb(255, 32, 16) << QPoint(3, 2) << QPoint() << QStringList{"X:3 Y:2", "#FF2010", "255, 32, 16"};
    // Small values keep two hexadecimal digits: 0 is 00 and 8 is 08.
    QTest::newRow("blue") << qRgb(0, 8, 200) << QPoint(0, 0) << QPoint() << QStringList{"X:0 Y:0", "#0008C8", "0, 8, 200"};
    // -1920 + 9 = -1911; the colour is still read at pixel (9, 4) of the picture.
    QTest::newRow("left monitor") << qRgb(1, 2, 3) << QPoint(9, 4) << QPoint(-1920, 0)
                                  << QStringList{"X:-1911 Y:4", "#010203", "1, 2, 3"};
    // The picture made by the test is 10x5, so (9, 4) is its last pixel. Past it the position is
    // still given, but both colour lines are empty, and the list keeps its three entries.
    QTest::newRow("past the edge") << qRgb(1, 2, 3) << QPoint(10, 5) << QPoint() << QStringList{"X:10 Y:5", "", ""};
}

void CaptureEditTest::magnifierReadout()
{
    QFETCH(QRgb, pixel);
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, corner);
    QFETCH(QStringList, lines);
    QImage frozen(10, 5, QImage::Format_RGB32);
    frozen.fill(pixel);
    QCOMPARE(放大镜读数(frozen, pointer, corner), lines);
}

void CaptureEditTest::cursorShapes()
{
    using enum 选区部位;
    // Opposite corners share a diagonal and opposite edges an axis, so each resize cursor appears
    // twice.
    const QList<QPair<选区部位, Qt::CursorShape>> table{
        {左上, Qt::SizeFDiagCursor}, {右下, Qt::SizeFDiagCursor}, {右上, Qt::SizeBDiagCursor},
        {左下, Qt::SizeBDiagCursor}, {左, Qt::SizeHorCursor},     {右, Qt::SizeHorCursor},
        {上, Qt::SizeVerCursor},     {下, Qt::SizeVerCursor},     {内部, Qt::SizeAllCursor},
        {无, Qt::ArrowCursor}};
    for (const auto &[part, shape] : table)
        QCOMPARE(部位光标(part), shape);
    // Handles grow with the scale so that they stay as large to the eye.
    QCOMPARE(手柄边长(1.0), 7);
    // 7 * 2 = 14 gives 15, and 7 * 1.25 = 8.75 gives 9: the sides stay odd, which leaves a middle
    // pixel to centre on a corner.
    QCOMPARE(手柄边长(2.0), 15);
    QCOMPARE(手柄边长(1.25), 9);
}

// The bar is 300x40 and keeps 4 pixels from the selection. It is tried below, then above, then
// inside the bottom edge, with its right edge on the selection's: 400 + 400 - 300 = 500 across and
// 100 + 300 + 4 = 404 down.
void CaptureEditTest::toolbarPlace_data()
{
    QTest::addColumn<QRect>("selection");
    QTest::addColumn<std::vector<QRect>>("monitors");
    QTest::addColumn<QRect>("expected");
    const QSize bar(300, 40);
    const std::vector<QRect> one{{0, 0, 1000, 800}};
    const std::vector<QRect> two{{0, 0, 1000, 800}, {1000, 0, 800, 600}};
    QTest::newRow("below, right edges together") << QRect(400, 100, 400, 300) << one << QRect(QPoint(500, 404), bar);
    // The right edge at 60 would put the bar at -240, so it is held at the monitor's left edge.
    QTest::newRow("narrow selection near the left: kept on the monitor")
        << QRect(10, 100, 50, 50) << one << QRect(QPoint(0, 154), bar);
    // 780 + 4 + 40 = 824 passes the bottom at 800, so the bar goes above at 700 - 4 - 40 = 656.
    QTest::newRow("no room below: above") << QRect(400, 700, 400, 80) << one << QRect(QPoint(500, 656), bar);
    QTest::newRow("no room either side: inside the bottom edge")
        << QRect(0, 0, 1000, 800) << one << QRect(QPoint(700, 756), bar);
    // The selection has 100 columns on the first monitor and 300 on the second, so the second one
    // sets the limits.
    QTest::newRow("across two monitors: on the one with more of it")
        << QRect(900, 100, 400, 100) << two << QRect(QPoint(1000, 204), bar);
    // 400 columns are on the first monitor and 50 on the second. Aligned right the bar would end
    // at 1050, across the border, so it is pulled back to start at 700.
    QTest::newRow("mostly on the first") << QRect(600, 100, 450, 100) << two << QRect(QPoint(700, 204), bar);
    // Below, the bar would end at 624. The desktop is 800 high there, but this monitor ends at
    // 600, so it is the monitor that decides.
    QTest::newRow("second monitor shorter: above there")
        << QRect(1100, 500, 400, 80) << two << QRect(QPoint(1200, 456), bar);
}

void CaptureEditTest::toolbarPlace()
{
    QFETCH(QRect, selection);
    QFETCH(std::vector<QRect>, monitors);
    QFETCH(QRect, expected);
    QCOMPARE(工具栏位置(selection, QSize(300, 40), monitors, QRect(0, 0, 1800, 800)), expected);
}

// Windows are given topmost first, and the result keeps that order with the monitor under the
// pointer last: the layers that can be stepped through from front to back.
void CaptureEditTest::underThePointer_data()
{
    QTest::addColumn<std::vector<QRect>>("windows");
    QTest::addColumn<std::vector<QRect>>("monitors");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<std::vector<QRect>>("want");
    const QRect 上(100, 100, 300, 200), 下(250, 150, 400, 300);
    const std::vector<QRect> 两屏{QRect(0, 0, 500, 800), QRect(500, 0, 500, 800)};
    QTest::newRow("top window, then the one beneath, then the monitor")
        << std::vector{上, 下} << 两屏 << QPoint(300, 200) << std::vector{上, 下, 两屏[0]};
    QTest::newRow("the beneath window alone") << std::vector{上, 下} << 两屏 << QPoint(500, 400)
                                               << std::vector{下, 两屏[1]};
    // The frame starts at (100, 100) and is 300x200, so (399, 299) is its last pixel and column
    // 400 is already outside.
    QTest::newRow("on the frame's last pixel") << std::vector{上} << 两屏 << QPoint(399, 299)
                                                << std::vector{上, 两屏[0]};
    QTest::newRow("just past it: background") << std::vector{上} << 两屏 << QPoint(400, 299)
                                               << std::vector{两屏[0]};
    // 50 columns hang off the left and 200 rows off the bottom, leaving 150x100 on the desktop.
    QTest::newRow("a window past the desktop's edge is clipped")
        << std::vector{QRect(-50, 700, 200, 300)} << 两屏 << QPoint(10, 790)
        << std::vector{QRect(0, 700, 150, 100), 两屏[0]};
    QTest::newRow("a window wholly off the desktop counts not")
        << std::vector{QRect(-300, 0, 200, 200)} << 两屏 << QPoint(10, 10) << std::vector{两屏[0]};
    // The window's rectangle equals its monitor's, so one entry stands for both; a second would
    // make a step that changes nothing on screen.
    QTest::newRow("a maximised window is not offered twice")
        << std::vector{两屏[1]} << 两屏 << QPoint(600, 10) << std::vector{两屏[1]};
    QTest::newRow("no monitors known: the desktop") << std::vector<QRect>{} << std::vector<QRect>{} << QPoint(5, 5)
                                                    << std::vector{桌面};
}

void CaptureEditTest::underThePointer()
{
    QFETCH(std::vector<QRect>, windows);
    QFETCH(std::vector<QRect>, monitors);
    QFETCH(QPoint, pointer);
    QFETCH(std::vector<QRect>, want);
    const QRect 两屏桌面(0, 0, 1000, 800);
    QCOMPARE(指针下的区域(windows, monitors, pointer, monitors.empty() ? 桌面 : 两屏桌面), want);
}

// There are three layers, 0 the topmost and 2 the monitor. With `round` set the step wraps at both
// ends; without it, it stops there.
void CaptureEditTest::layerSteps_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("round");
    QTest::addColumn<int>("want");
    QTest::newRow("Tab: beneath") << 0 << 1 << true << 1;
    QTest::newRow("Tab past the monitor: the top again") << 2 << 1 << true << 0;
    // 0 - 1 must come round to 2; the remainder operator alone would give -1 in C++.
    QTest::newRow("Shift+Tab from the top: the monitor") << 0 << -1 << true << 2;
    QTest::newRow("wheel down") << 1 << 1 << false << 2;
    QTest::newRow("wheel stops at the monitor") << 2 << 1 << false << 2;
    QTest::newRow("wheel stops at the top") << 0 << -1 << false << 0;
}

void CaptureEditTest::layerSteps()
{
    QFETCH(int, from);
    QFETCH(int, step);
    QFETCH(bool, round);
    QFETCH(int, want);
    QCOMPARE(换层(from, step, 3, round), want);
}

// A release counts as a click while neither axis has moved more than 2 pixels, in either
// direction.
void CaptureEditTest::clickOrDrag_data()
{
    QTest::addColumn<QPoint>("moved");
    QTest::addColumn<bool>("click");
    QTest::newRow("still") << QPoint(0, 0) << true;
    QTest::newRow("2 px") << QPoint(-2, 0) << true;
    // The straight distance is about 2.8, yet this is a click: the axes are judged one by one.
    QTest::newRow("2 px both ways") << QPoint(2, 2) << true;
    QTest::newRow("3 px") << QPoint(0, 3) << false;
    QTest::newRow("2 and 3 px") << QPoint(2, -3) << false;
}

void CaptureEditTest::clickOrDrag()
{
    QFETCH(QPoint, moved);
    QFETCH(bool, click);
    QCOMPARE(是点击(QPoint(50, 50), QPoint(50, 50) + moved), click);
}

// Supplies this test's own main(). The moc file is included after it because a Q_OBJECT class
// defined in a .cpp file needs its generated code in the same source.
QTEST_MAIN(CaptureEditTest)
#include "tst_edit.moc"
