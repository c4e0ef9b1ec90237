// A capture over two monitors of different scales, its windows split into
// one native window per monitor (as on Windows, where the system asks for
// it; here forced). The offscreen platform has the monitors of
// mixed_monitors.json: a 100% primary and, left of it at negative
// coordinates, a monitor at 150%, which Windows under Wine cannot show.
// Each piece must show its part of the frozen physical picture pixel for
// pixel at its own scale, and the pointer and keys on any piece must work
// the capture as on one window.
#include "rig.h"

#include "widgets/window_pieces.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <algorithm>

using namespace qorv;
using platform::PieceWindow;
using rig::Rig;

namespace {

const QRect kLeft(-300, 0, 300, 198);   // 150%
const QRect kPrimary(0, 0, 320, 198);   // 100%
const QPoint kCorner = kLeft.topLeft(); // the desktop's

// The screen of the test: a picture over both monitors, counted from the
// left monitor's corner.
void twoMonitors(Rig &r)
{
    r.screen->origin = kCorner;
    r.screen->picture = rig::pattern(QSize(620, 198));
    r.screen->monitorRects = {kLeft, kPrimary};
}

// The visible pieces of the window named `name`, left to right.
QList<PieceWindow *> pieces(const char *name)
{
    QList<PieceWindow *> out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *p = qobject_cast<PieceWindow *>(w);
        if (p && p->isVisible() && p->objectName().startsWith(QString::fromUtf8(name)))
            out << p;
    }
    std::sort(out.begin(), out.end(),
              [](PieceWindow *a, PieceWindow *b) { return a->piece().device.x() < b->piece().device.x(); });
    return out;
}

QRgb dimmed(QRgb c)
{
    auto ch = [](int v) { return (v * 55 + 127) / 255; };
    return qRgb(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)));
}

bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 1 && qAbs(qGreen(a) - qGreen(b)) <= 1 && qAbs(qBlue(a) - qBlue(b)) <= 1;
}

// What a piece shows, in its device pixels.
QImage shown(PieceWindow *p)
{
    QImage img = p->grab().toImage().convertToFormat(QImage::Format_RGB32);
    img.setDevicePixelRatio(1);
    return img;
}

// The piece's pixels that differ from what the capture should show there:
// the frozen picture, undimmed inside `selection`, dimmed elsewhere. The
// selection's border and handles and the size readout (`skip`, from the
// desktop's corner) are left out. Returns how many differ.
int faults(Rig &r, PieceWindow *p, const QRect &selection, const QRegion &skip)
{
    const QImage img = shown(p);
    if (img.size() != p->piece().device.size())
        return -1;
    int bad = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QPoint d = p->piece().device.topLeft() - kCorner + QPoint(x, y);
            if (skip.contains(d))
                continue;
            const QRgb want = r.screen->picture.pixel(d);
            const QRgb got = img.pixel(x, y);
            if (!(selection.contains(d) ? got == want : near(got, dimmed(want))))
                ++bad;
        }
    }
    return bad;
}

// Where the overlay's magnifier, size readout, window outline and mark-up
// bar lie, from the desktop's corner, a pixel wider: drawn over the dimmed
// screen, not part of it.
QRegion readouts(Rig &r)
{
    QRegion out;
    const qreal m = r.overlay()->pixelScale();
    // (and the mark-up bar beside a made selection)
    for (const char *name : {"画板_放大镜", "标签_尺寸", "画板_窗口框", "工具栏_标注"}) {
        for (auto *w : r.overlay()->findChildren<QWidget *>(QString::fromUtf8(name)))
            if (w->isVisible())
                out += QRectF(QPointF(w->pos()) * m, QSizeF(w->size()) * m).toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    return out;
}

// A pointer event as the window system hands it to a piece: at the piece's
// logical position of the device pixel `at` (screen coordinates).
void send(PieceWindow *p, QEvent::Type type, Qt::MouseButton b, Qt::MouseButtons held, QPoint at)
{
    const QPointF local = platform::screenToPiece(p->piece(), at);
    QMouseEvent ev(type, local, local, p->mapToGlobal(local), b, held, Qt::NoModifier);
    QCoreApplication::sendEvent(p->windowHandle(), &ev);
}

void key(PieceWindow *p, int k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QKeyEvent ev(QEvent::KeyPress, k, m);
    QCoreApplication::sendEvent(p->windowHandle(), &ev);
}

} // namespace

class CapturePiecesTest : public QObject
{
    Q_OBJECT
private slots:
    void piecesOnMonitorsOfTheirOwnScale();
    void dragAcrossTheEdgeAndSave();
    void keysOnAPiece();
};

void CapturePiecesTest::piecesOnMonitorsOfTheirOwnScale()
{
    Rig r;
    twoMonitors(r);
    QVERIFY(r.capture([&] {
        const auto frozen = pieces("窗口_全屏");
        const auto overlay = pieces("窗口_截屏");
        QCOMPARE(frozen.size(), 2);
        QCOMPARE(overlay.size(), 2);
        // The whole windows themselves are never mapped.
        QVERIFY(r.overlay()->testAttribute(Qt::WA_DontShowOnScreen));
        QVERIFY(r.frozen()->testAttribute(Qt::WA_DontShowOnScreen));
        QCOMPARE(r.overlay()->deviceFrame(), QRect(kCorner, QSize(620, 198)));
        const QList<QRect> monitors{kLeft, kPrimary};
        const QList<qreal> scales{1.5, 1.0};
        for (int i = 0; i < 2; ++i) {
            for (PieceWindow *p : {frozen[i], overlay[i]}) {
                QCOMPARE(p->piece().device, monitors[i]);
                QCOMPARE(p->devicePixelRatio(), scales[i]);
                // Wholly on its monitor, in that monitor's logical units.
                QVERIFY(p->screen()->geometry().contains(p->geometry()));
            }
            // The dimmed layer's piece above the frozen screen's on the
            // same monitor.
            QCOMPARE(overlay[i]->windowHandle()->transientParent(), frozen[i]->windowHandle());
            QCOMPARE(shown(frozen[i]), r.screen->picture.copy(monitors[i].translated(-kCorner)));
            QCOMPARE(faults(r, overlay[i], QRect(), readouts(r)), 0);
        }
    }));
    QVERIFY(!r.overlay());
    QVERIFY(pieces("窗口_截屏").isEmpty());
    QVERIFY(pieces("窗口_全屏").isEmpty());
}

void CapturePiecesTest::dragAcrossTheEdgeAndSave()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("across.bmp"));
    Rig r;
    twoMonitors(r);
    r.dialogs->answer = path;
    // From the 150% monitor to the 100% one, in device pixels.
    const QPoint from(-50, 40), to(60, 120);
    QVERIFY(r.capture([&] {
        const auto overlay = pieces("窗口_截屏");
        QCOMPARE(overlay.size(), 2);
        PieceWindow *left = overlay[0], *right = overlay[1];
        r.screen->pointerAt = from;
        send(left, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, from);
        // The piece pressed keeps the pointer while the button is held, as
        // the window system's implicit grab has it, also past its edge.
        for (QPoint p : {QPoint(0, 80), to}) {
            r.screen->pointerAt = p;
            send(left, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, p);
        }
        send(left, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);
        const QRect made(from - kCorner, QSize(to.x() - from.x(), to.y() - from.y()));
        QCOMPARE(r.selection()->pixelGeometry(), made);
        QCOMPARE(r.selection()->content(), r.screen->picture.copy(made));
        // Both pieces show it undimmed over the dimmed rest, once painted.
        // Left out: the border and the handles along its edges, and the size
        // readout.
        const QRegion skip = QRegion(made.adjusted(-8, -8, 8, 8)) - made.adjusted(8, 8, -8, -8) + readouts(r);
        QTRY_COMPARE(faults(r, left, made, skip), 0);
        QTRY_COMPARE(faults(r, right, made, skip), 0);
        // A double-click on the selection where it lies on the other piece
        // saves it.
        const QPoint inside(40, 80);
        r.screen->pointerAt = inside;
        send(right, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, inside);
        send(right, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, inside);
        send(right, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, inside);
        send(right, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, inside);
    }));
    QCOMPARE(r.dialogs->shown, 1);
    QImage saved(path);
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32),
             r.screen->picture.copy(QRect(from - kCorner, QSize(to.x() - from.x(), to.y() - from.y()))));
    QVERIFY(!r.overlay());
    QVERIFY(!r.frozen());
}

void CapturePiecesTest::keysOnAPiece()
{
    Rig r;
    twoMonitors(r);
    QVERIFY(r.capture([&] {
        const auto overlay = pieces("窗口_截屏");
        QCOMPARE(overlay.size(), 2);
        // Ctrl+A on the piece with the keyboard: the monitor under the
        // pointer; Ctrl+C copies it and ends the capture.
        r.screen->pointerAt = QPoint(-100, 50);
        key(overlay[1], Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(r.selection()->pixelGeometry(), kLeft.translated(-kCorner));
        key(overlay[1], Qt::Key_C, Qt::ControlModifier);
    }));
    QCOMPARE(r.clipboard->image.convertToFormat(QImage::Format_RGB32),
             r.screen->picture.copy(kLeft.translated(-kCorner)));
    QVERIFY(!r.overlay());
    // Esc on a piece leaves.
    QVERIFY(r.capture([&] {
        key(pieces("窗口_截屏").constFirst(), Qt::Key_Escape);
        QVERIFY(!r.overlay() || r.overlay()->isBeingDestroyed());
    }));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    CapturePiecesTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_pieces.moc"
