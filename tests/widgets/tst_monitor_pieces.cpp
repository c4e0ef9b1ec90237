// A window over several monitors shown as one native window per monitor:
// which pieces, and how positions and painted rectangles map between a
// piece at its monitor's scale, the screen's device pixels and the whole
// window at its own scale. Monitors of different scales side by side, left
// of and above the primary one (negative coordinates), gaps between them;
// where a window goes once its monitor has.
#include "widgets/monitor_pieces.h"

#include <QTest>

#include <algorithm>

using namespace qorv::platform;

namespace {

std::vector<ScaledMonitor> monitors(const QList<QRect> &rects, const QList<qreal> &scales)
{
    std::vector<ScaledMonitor> out;
    for (int i = 0; i < rects.size(); ++i)
        out.push_back({rects[i], scales[i]});
    return out;
}

// Four small monitors: 150% left of the primary (negative coordinates),
// 100% primary, 125% above and right of it, 200% beyond, with gaps.
const QList<QRect> smallRects{QRect(-30, 0, 30, 20), QRect(0, 0, 25, 17), QRect(25, -7, 16, 16),
                              QRect(41, 0, 10, 10)};
const QList<qreal> smallScales{1.5, 1.0, 1.25, 2.0};
const QRect smallDesktop(-30, -7, 81, 27);

} // namespace

class MonitorPiecesTest : public QObject
{
    Q_OBJECT
private slots:
    void pieces_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QList<QRect>>("rects");
        QTest::addColumn<QList<qreal>>("scales");
        QTest::addColumn<QList<QRect>>("expected");
        QTest::addColumn<QList<int>>("onMonitor");
        QTest::newRow("150% left of a 100% primary")
            << QRect(-2880, 0, 4800, 1620) << QList<QRect>{QRect(-2880, 0, 2880, 1620), QRect(0, 0, 1920, 1080)}
            << QList<qreal>{1.5, 1.0} << QList<QRect>{QRect(-2880, 0, 2880, 1620), QRect(0, 0, 1920, 1080)}
            << QList<int>{0, 1};
        QTest::newRow("125% above, gaps beside it")
            << QRect(0, -1024, 1920, 2104) << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(320, -1024, 1280, 1024)}
            << QList<qreal>{1.0, 1.25} << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(320, -1024, 1280, 1024)}
            << QList<int>{0, 1};
        QTest::newRow("an area cut by the edge")
            << QRect(1800, 100, 300, 50) << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1920, 0, 2560, 1440)}
            << QList<qreal>{1.0, 1.5} << QList<QRect>{QRect(1800, 100, 120, 50), QRect(1920, 100, 180, 50)}
            << QList<int>{0, 1};
        QTest::newRow("a monitor the area misses")
            << QRect(1920, 0, 1280, 1024) << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)}
            << QList<qreal>{1.5, 1.0} << QList<QRect>{QRect(1920, 0, 1280, 1024)} << QList<int>{1};
    }
    void pieces()
    {
        QFETCH(QRect, area);
        QFETCH(QList<QRect>, rects);
        QFETCH(QList<qreal>, scales);
        QFETCH(QList<QRect>, expected);
        QFETCH(QList<int>, onMonitor);
        const auto got = piecesOf(area, monitors(rects, scales));
        QCOMPARE(int(got.size()), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(got[size_t(i)].device, expected[i]);
            QCOMPARE(got[size_t(i)].monitor, onMonitor[i]);
            QCOMPARE(got[size_t(i)].scale, scales[onMonitor[i]]);
        }
    }

    // The pointer where Qt reports it in a piece (device position divided by
    // the piece's scale): the screen's pixel, and the whole window's
    // position at its scale.
    void pointer_data()
    {
        QTest::addColumn<QRect>("piece");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QPointF>("local");
        QTest::addColumn<QPoint>("wholeOrigin");
        QTest::addColumn<qreal>("wholeScale");
        QTest::addColumn<QPoint>("screen");
        QTest::addColumn<QPointF>("inWhole");
        const QRect left150(-2880, 0, 2880, 1620), primary(0, 0, 1920, 1080), above125(320, -1024, 1280, 1024);
        QTest::newRow("150% left of the primary: its corner")
            << left150 << 1.5 << QPointF(0, 0) << QPoint(-2880, 0) << 1.5 << QPoint(-2880, 0) << QPointF(0, 0);
        QTest::newRow("150%: its last pixel")
            << left150 << 1.5 << QPointF(2879 / 1.5, 1619 / 1.5) << QPoint(-2880, 0) << 1.5 << QPoint(-1, 1619)
            << QPointF(2879 / 1.5, 1619 / 1.5);
        QTest::newRow("100% primary in a whole window at 150%")
            << primary << 1.0 << QPointF(10, 20) << QPoint(-2880, 0) << 1.5 << QPoint(10, 20)
            << QPointF(2890 / 1.5, 20 / 1.5);
        QTest::newRow("125% above the primary, an odd pixel")
            << above125 << 1.25 << QPointF(5 / 1.25, 7 / 1.25) << QPoint(0, -1024) << 1.0 << QPoint(325, -1017)
            << QPointF(325, 7);
        QTest::newRow("past the piece's edge while the button is held")
            << primary << 1.0 << QPointF(-15, 3) << QPoint(-2880, 0) << 1.5 << QPoint(-15, 3)
            << QPointF(2865 / 1.5, 2);
    }
    void pointer()
    {
        QFETCH(QRect, piece);
        QFETCH(qreal, scale);
        QFETCH(QPointF, local);
        QFETCH(QPoint, wholeOrigin);
        QFETCH(qreal, wholeScale);
        QFETCH(QPoint, screen);
        QFETCH(QPointF, inWhole);
        const MonitorPiece p{0, piece, scale};
        QCOMPARE(pieceToScreen(p, local), screen);
        QCOMPARE(pieceToWhole(p, local, {wholeOrigin, wholeScale}), inWhole);
    }

    // Every device pixel of the desktop lies on exactly one piece or, in a
    // gap, on none; through a piece's logical position it comes back as
    // itself, whatever the scale.
    void everyPixelRoundTrip()
    {
        const auto pieces = piecesOf(smallDesktop, monitors(smallRects, smallScales));
        QCOMPARE(int(pieces.size()), smallRects.size());
        for (int y = smallDesktop.top(); y <= smallDesktop.bottom(); ++y) {
            for (int x = smallDesktop.left(); x <= smallDesktop.right(); ++x) {
                const QPoint p(x, y);
                int holders = 0;
                for (const MonitorPiece &piece : pieces) {
                    if (!piece.device.contains(p))
                        continue;
                    ++holders;
                    QCOMPARE(pieceToScreen(piece, screenToPiece(piece, p)), p);
                }
                const bool onMonitor = std::any_of(smallRects.begin(), smallRects.end(),
                                                   [&](const QRect &m) { return m.contains(p); });
                QCOMPARE(holders, onMonitor ? 1 : 0);
            }
        }
    }

    void nearestPieceInAGap_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<int>("piece");
        QTest::newRow("on the 150% monitor") << QPoint(-1, 19) << 0;
        QTest::newRow("below the 100% primary") << QPoint(3, 18) << 1;
        QTest::newRow("left of the 125% monitor, above the primary") << QPoint(23, -5) << 2;
        QTest::newRow("below the 200% monitor") << QPoint(45, 18) << 3;
    }
    void nearestPieceInAGap()
    {
        QFETCH(QPoint, pointer);
        QFETCH(int, piece);
        QCOMPARE(pieceAt(piecesOf(smallDesktop, monitors(smallRects, smallScales)), pointer), piece);
    }

    // A window shown again after its monitor went away comes back on the
    // nearest monitor there is, wholly; one still partly on a monitor stays.
    void ontoMonitors_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QList<QRect>>("rects");
        QTest::addColumn<QPoint>("expected");
        const QRect primary(0, 0, 1920, 1080), below(0, 1080, 1920, 1080);
        QTest::newRow("on a monitor") << QRect(50, 50, 220, 291) << QList<QRect>{primary} << QPoint(50, 50);
        QTest::newRow("partly on one") << QRect(1898, 346, 220, 291) << QList<QRect>{primary} << QPoint(1898, 346);
        QTest::newRow("right of the primary") << QRect(2450, 366, 220, 291) << QList<QRect>{primary}
                                              << QPoint(1700, 366);
        QTest::newRow("left of it, below its bottom") << QRect(-1000, 1200, 220, 291) << QList<QRect>{primary}
                                                      << QPoint(0, 789);
        QTest::newRow("nearer the lower of two") << QRect(2500, 1500, 220, 291) << QList<QRect>{primary, below}
                                                 << QPoint(1700, 1500);
        QTest::newRow("larger than the monitor left") << QRect(2000, -50, 2000, 1200) << QList<QRect>{primary}
                                                      << QPoint(0, 0);
        QTest::newRow("no monitors") << QRect(2450, 366, 220, 291) << QList<QRect>{} << QPoint(2450, 366);
    }
    void ontoMonitors()
    {
        QFETCH(QRect, frame);
        QFETCH(QList<QRect>, rects);
        QFETCH(QPoint, expected);
        QCOMPARE(qorv::platform::ontoMonitors(frame, std::vector<QRect>(rects.begin(), rects.end())), expected);
    }

    // What a piece paints again when a rectangle of the whole window changes,
    // and what it paints it from.
    void painting_data()
    {
        QTest::addColumn<QRect>("piece");
        QTest::addColumn<qreal>("wholeScale");
        QTest::addColumn<QRect>("changed");
        QTest::addColumn<QRect>("devicePixels");
        const QRect left150(-2880, 0, 2880, 1620), primary(0, 0, 1920, 1080);
        QTest::newRow("on the primary, the whole window at 150%")
            << primary << 1.5 << QRect(1920, 0, 10, 10) << QRect(0, 0, 15, 15);
        QTest::newRow("across the edge: its left part")
            << left150 << 1.5 << QRect(1910, 0, 20, 10) << QRect(2865, 0, 15, 15);
        QTest::newRow("across the edge: its right part")
            << primary << 1.5 << QRect(1910, 0, 20, 10) << QRect(0, 0, 15, 15);
        QTest::newRow("a logical pixel over fractions of device ones")
            << left150 << 1.5 << QRect(1, 1, 1, 1) << QRect(1, 1, 2, 2);
        QTest::newRow("the whole window at 100%") << primary << 1.0 << QRect(2885, 5, 3, 4) << QRect(5, 5, 3, 4);
        QTest::newRow("off the piece") << primary << 1.5 << QRect(0, 0, 100, 100) << QRect();
    }
    void painting()
    {
        QFETCH(QRect, piece);
        QFETCH(qreal, wholeScale);
        QFETCH(QRect, changed);
        QFETCH(QRect, devicePixels);
        const MonitorPiece p{0, piece, piece.x() < 0 ? 1.5 : 1.0};
        const WholeWindow whole{QPoint(-2880, 0), wholeScale};
        const QRect got = pieceDevicePixels(p, changed, whole);
        QCOMPARE(got, devicePixels);
        if (got.isEmpty())
            return;
        // Painted from a rectangle of the whole window that holds them all.
        QVERIFY(pieceDevicePixels(p, wholeRectOf(p, got, whole), whole).contains(got));
    }
};

QTEST_APPLESS_MAIN(MonitorPiecesTest)
#include "tst_monitor_pieces.moc"
