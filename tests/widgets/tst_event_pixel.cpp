// The device pixel of a press or release, from the event alone: exact at a
// scale factor where Qt's widget position is rounded, and never a stale
// window position that a later pointer event left behind. And the system's
// own button events, found again for Qt's: the device's report before the
// master pointer's copy, the copy of a release told at a later move's place.
#include "platform/button_events.h"
#include "widgets/event_pixel.h"

#include <QMouseEvent>
#include <QTest>
#include <QWidget>

using namespace qorv::platform;

class EventPixelTest : public QObject
{
    Q_OBJECT
private slots:
    void pixel_data()
    {
        QTest::addColumn<bool>("onChild");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QPointF>("inWindow"); // what Qt keeps as the window position
        QTest::addColumn<QPointF>("local");    // what Qt hands the widget
        QTest::addColumn<QPoint>("pixel");
        QTest::newRow("100%") << false << 1.0 << QPointF(705, 330) << QPointF(705, 330) << QPoint(705, 330);
        // Device pixel 705 is 352.5 logical, handed to the widget as 353.
        QTest::newRow("200%, odd pixel") << false << 2.0 << QPointF(352.5, 165) << QPointF(353, 165) << QPoint(705, 330);
        // Device pixel 101 is 67.33 logical: rounded, 67 would be pixel 100.
        QTest::newRow("150%") << false << 1.5 << QPointF(101 / 1.5, 50 / 1.5) << QPointF(67, 33) << QPoint(101, 50);
        // On a child at (10, 20) of the window.
        QTest::newRow("200%, child") << true << 2.0 << QPointF(352.5, 165.5) << QPointF(343, 146) << QPoint(705, 331);
        // A pointer event made since moved the window position elsewhere:
        // the widget's own position stands.
        QTest::newRow("stale, 100%") << false << 1.0 << QPointF(800, 345) << QPointF(705, 330) << QPoint(705, 330);
        QTest::newRow("stale, child") << true << 2.0 << QPointF(400, 172) << QPointF(343, 146) << QPoint(706, 332);
    }
    void pixel()
    {
        QFETCH(bool, onChild);
        QFETCH(qreal, scale);
        QFETCH(QPointF, inWindow);
        QFETCH(QPointF, local);
        QFETCH(QPoint, pixel);
        QWidget window;
        QWidget child(&window);
        child.setGeometry(10, 20, 400, 300);
        const QWidget &receiver = onChild ? child : window;
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const QMouseEvent event(type, local, inWindow, inWindow, Qt::LeftButton,
                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCOMPARE(eventPixel(event, receiver, scale), pixel);
        }
    }

    void systemEvents()
    {
        ButtonEventLog log;
        // A click at (10, 20) and a flick to (300, 400) in the same
        // millisecond: the master's copy of the release has the flick's place.
        log.add({true, Qt::LeftButton, 7, {10, 20}, 1, {10, 20}, false});
        log.add({true, Qt::LeftButton, 7, {10, 20}, 1, {10, 20}, true});
        log.add({false, Qt::LeftButton, 7, {300, 400}, 1, {300, 400}, false});
        log.add({false, Qt::LeftButton, 7, {10, 20}, 1, {10, 20}, true});
        QCOMPARE(log.find(false, Qt::LeftButton, 7)->screen, QPoint(10, 20));
        QCOMPARE(log.find(true, Qt::LeftButton, 7)->screen, QPoint(10, 20));
        QVERIFY(!log.find(false, Qt::RightButton, 7));
        QVERIFY(!log.find(false, Qt::LeftButton, 8));
        QVERIFY(log.releaseCopiedAt(Qt::LeftButton, 7, {301, 399}, 1));
        QVERIFY(!log.releaseCopiedAt(Qt::LeftButton, 7, {10, 20}, 1));
        QVERIFY(!log.releaseCopiedAt(Qt::LeftButton, 7, {150, 200}, 1));
        QVERIFY(!log.releaseCopiedAt(Qt::LeftButton, 6, {300, 400}, 1));
        // Only a copy seen (no device report): it stands, and no move is
        // taken for a release.
        ButtonEventLog copies;
        copies.add({false, Qt::RightButton, 9, {5, 6}, 2, {1, 2}, false});
        QCOMPARE(copies.find(false, Qt::RightButton, 9)->inWindow, QPoint(1, 2));
        QVERIFY(!copies.releaseCopiedAt(Qt::RightButton, 9, {5, 6}, 1));
        // The latest of the same kind wins; the oldest go once the log is full.
        for (std::uint32_t t = 100; t < 200; ++t)
            copies.add({true, Qt::LeftButton, t, {int(t), 0}, 2, {}, true});
        copies.add({true, Qt::LeftButton, 199, {-1, -1}, 2, {}, true});
        QCOMPARE(copies.find(true, Qt::LeftButton, 199)->screen, QPoint(-1, -1));
        QVERIFY(copies.find(true, Qt::LeftButton, 170));
        QVERIFY(!copies.find(true, Qt::LeftButton, 120));
        QVERIFY(!copies.find(false, Qt::RightButton, 9));
    }
};

QTEST_MAIN(EventPixelTest)
#include "tst_event_pixel.moc"
