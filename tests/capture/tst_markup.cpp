// Marking up a selection through the real capture windows and handlers: each
// kind of mark drawn with its key and saved, the bar beside the selection,
// undo and redo through every kind of change (the right-button reset too),
// text typed into its editor, and styles kept per tool. What is saved is
// compared with the renderer's own picture of the marks the test expects.
#include "rig.h"

#include "capture/mark_render.h"
#include "capture/markup_toolbar.h"

#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>

using namespace qorv;
using rig::Rig;

namespace {

const QRect kSelection(40, 30, 240, 150);

void key(Rig &r, int k, Qt::KeyboardModifiers m = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, k, m, text);
    QCoreApplication::sendEvent(r.overlay()->windowHandle(), &press);
}

void select(Rig &r, const QRect &selection = kSelection)
{
    r.drag(selection.topLeft(), {selection.bottomRight() + QPoint(1, 1)});
    QCOMPARE(r.selection()->pixelGeometry(), selection);
}

// A press on the selection at `from` (desktop pixels), moves through `to`,
// the release at the last point: as the pointer goes with a tool in hand.
void drawOn(Rig &r, QPoint from, const QList<QPoint> &to)
{
    platform::Canvas *c = r.selection();
    r.screen->pointerAt = from;
    r.press(c, Qt::LeftButton, from - c->pixelGeometry().topLeft());
    for (QPoint p : to)
        r.move(p);
    const QPoint end = to.isEmpty() ? from : to.last();
    r.screen->pointerAt = end;
    r.release(c, Qt::LeftButton, end - c->pixelGeometry().topLeft());
}

QImage shown(Rig &r)
{
    return r.selection()
        ->content()
        .copy(QRect(QPoint(0, 0), r.selection()->pixelGeometry().size()))
        .convertToFormat(QImage::Format_RGB32);
}

QImage saved(Rig &r, const QString &path)
{
    r.dialogs->answer = path;
    key(r, Qt::Key_S, Qt::ControlModifier);
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

marks::Mark expected(marks::Kind kind, QPoint from, QPoint to, const std::vector<QPoint> &path = {})
{
    marks::Mark m;
    m.id = 1;
    m.kind = kind;
    m.from = from;
    m.to = to;
    m.path = path;
    return m;
}

QImage rendered(Rig &r, const std::vector<marks::Mark> &list)
{
    return marks::rendered(r.screen->picture, kSelection, list).convertToFormat(QImage::Format_RGB32);
}

marks::Style toolStyle(int colour, int width)
{
    marks::Style s;
    s.colour = marks::palette[colour];
    s.width = marks::widths[width];
    return s;
}

} // namespace

Q_DECLARE_METATYPE(marks::Kind)

class MarkupTest : public QObject
{
    Q_OBJECT
private slots:
    void drawsEachKind_data();
    void drawsEachKind();
    void barBesideTheSelection();
    void undoAndRedoEveryChange();
    void textTypedThenEscSteps();
    void stylesKeptPerTool();
};

void MarkupTest::drawsEachKind_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<marks::Kind>("kind");
    QTest::addColumn<QList<QPoint>>("points");
    const QList<QPoint> drag{{90, 70}, {150, 120}, {200, 140}};
    const QList<QPoint> stroke{{70, 60}, {90, 75}, {110, 80}, {140, 100}, {170, 95}};
    QTest::newRow("rectangle") << int(Qt::Key_R) << marks::Kind::Rectangle << drag;
    QTest::newRow("ellipse") << int(Qt::Key_E) << marks::Kind::Ellipse << drag;
    QTest::newRow("arrow") << int(Qt::Key_A) << marks::Kind::Arrow << drag;
    QTest::newRow("line") << int(Qt::Key_L) << marks::Kind::Line << drag;
    QTest::newRow("pen") << int(Qt::Key_P) << marks::Kind::Pen << stroke;
    QTest::newRow("marker") << int(Qt::Key_M) << marks::Kind::Marker << stroke;
    QTest::newRow("step") << int(Qt::Key_N) << marks::Kind::Step << QList<QPoint>{{120, 90}};
    QTest::newRow("mosaic") << int(Qt::Key_X) << marks::Kind::Mosaic << drag;
    QTest::newRow("blur") << int(Qt::Key_B) << marks::Kind::Blur << drag;
    // Past the selection's edge: clipped, not lost.
    QTest::newRow("rectangle across the edge") << int(Qt::Key_R) << marks::Kind::Rectangle
                                               << QList<QPoint>{{200, 100}, {260, 160}, {320, 220}};
}

void MarkupTest::drawsEachKind()
{
    QFETCH(int, key);
    QFETCH(marks::Kind, kind);
    QFETCH(QList<QPoint>, points);
    QTemporaryDir dir;
    Rig r;
    QImage onScreen, inFile;
    QVERIFY(r.capture([&] {
        select(r);
        ::key(r, key);
        drawOn(r, points.first(), points.mid(1));
        onScreen = shown(r);
        inFile = saved(r, dir.filePath(QStringLiteral("marked.png")));
    }));
    const bool freehand = kind == marks::Kind::Pen || kind == marks::Kind::Marker;
    const std::vector<QPoint> path = freehand ? marks::smoothed(std::vector<QPoint>(points.begin(), points.end()))
                                              : std::vector<QPoint>{};
    const QImage want = rendered(r, {expected(kind, points.first(), points.last(), path)});
    QVERIFY2(want != r.screen->picture.copy(kSelection), "the mark left no pixel");
    QCOMPARE(inFile, want);
    // One renderer: the overlay showed what was saved.
    QCOMPARE(onScreen, want);
    QCOMPARE(r.messages->shown.last(), QString::fromUtf8("图片截取成功！"));
}

void MarkupTest::barBesideTheSelection()
{
    Rig r;
    // Room for the bar beside the selection on a screen of a usual size.
    r.screen->picture = rig::pattern({1200, 700});
    const QRect sel(500, 100, 300, 200);
    QVERIFY(r.capture([&] {
        auto *bar = r.overlay()->findChild<MarkupBar *>();
        QVERIFY(bar);
        QVERIFY(!bar->isVisible());
        select(r, sel);
        QVERIFY(bar->isVisible());
        QStringList names;
        for (auto *b : bar->findChildren<QToolButton *>())
            if (b->isVisibleTo(bar))
                names << b->accessibleName();
        const QStringList want = QString::fromUtf8("矩形 椭圆 箭头 直线 画笔 记号笔 文字 序号 马赛克 模糊 选择 "
                                                   "撤销 重做 识别文字 钉住 复制 保存 取消")
                                     .split(QLatin1Char(' '));
        QCOMPARE(names, want);
        // Just below the selection, its right edge at the selection's.
        QCOMPARE(bar->geometry().top(), sel.bottom() + 1 + 4);
        QCOMPARE(bar->geometry().right(), sel.right());
        // Hidden while the selection moves, back beside it afterwards.
        r.screen->pointerAt = {600, 200};
        r.press(r.selection(), Qt::LeftButton, {100, 100});
        r.move({610, 650});
        QVERIFY(!bar->isVisible());
        r.screen->pointerAt = {610, 650};
        r.release(r.selection(), Qt::LeftButton, {100, 100});
        QVERIFY(bar->isVisible());
        // At the screen's bottom now: the bar above the selection.
        const QRect moved = r.selection()->pixelGeometry();
        QCOMPARE(moved.bottom(), 699);
        QCOMPARE(bar->geometry().bottom(), moved.top() - 1 - 4);
        QCOMPARE(bar->geometry().right(), moved.right());
        // A tool pressed on the bar shows pressed; pressed again, none.
        auto *rect = bar->findChild<QToolButton *>(QString::fromUtf8("矩形"));
        rect->click();
        QVERIFY(rect->isChecked());
        rect->click();
        QVERIFY(!rect->isChecked());
    }));
}

void MarkupTest::undoAndRedoEveryChange()
{
    Rig r;
    QVERIFY(r.capture([&] {
        select(r);
        // The picture after each change: a mark added, moved with the select
        // tool, restyled, deleted (the other step renumbered).
        QList<QImage> states{shown(r)};
        key(r, Qt::Key_R);
        drawOn(r, {60, 50}, {{100, 80}, {140, 110}});
        states << shown(r);
        key(r, Qt::Key_N);
        drawOn(r, {200, 60}, {});
        states << shown(r);
        drawOn(r, {230, 60}, {});
        states << shown(r);
        // (Esc puts the select tool down each time, and the held mark's
        // handles with it.)
        key(r, Qt::Key_V);
        drawOn(r, {60, 80}, {{70, 90}, {80, 100}}); // the rectangle's left edge
        key(r, Qt::Key_Escape);
        states << shown(r);
        key(r, Qt::Key_V);
        drawOn(r, {200, 60}, {}); // takes step 1
        key(r, Qt::Key_4);
        key(r, Qt::Key_Escape);
        states << shown(r);
        key(r, Qt::Key_V);
        drawOn(r, {200, 60}, {});
        key(r, Qt::Key_Delete);
        key(r, Qt::Key_Escape);
        states << shown(r);
        for (int i = 1; i < states.size(); ++i)
            QVERIFY2(states[i] != states[i - 1], qPrintable(QStringLiteral("change %1 changed nothing").arg(i)));
        // Undo to the start, every picture on the way; redo to the end.
        for (int i = states.size() - 2; i >= 0; --i) {
            key(r, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY2(shown(r) == states[i], qPrintable(QStringLiteral("undone to %1").arg(i)));
        }
        key(r, Qt::Key_Z, Qt::ControlModifier); // nothing more to undo
        QCOMPARE(shown(r), states[0]);
        for (int i = 1; i < states.size(); ++i) {
            key(r, i % 2 ? Qt::Key_Y : Qt::Key_Z, i % 2 ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
            QVERIFY2(shown(r) == states[i], qPrintable(QStringLiteral("redone to %1").arg(i)));
        }
        // The right button starts over; undo brings selection and marks back.
        r.press(r.selection(), Qt::RightButton, {5, 5});
        QVERIFY(!r.selection()->isVisible());
        key(r, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(r.selection()->isVisible());
        QCOMPARE(r.selection()->pixelGeometry(), kSelection);
        QCOMPARE(shown(r), states.last());
    }));
}

void MarkupTest::textTypedThenEscSteps()
{
    QTemporaryDir dir;
    Rig r;
    QImage inFile;
    QPointer<platform::Window> overlay;
    QVERIFY(r.capture([&] {
        overlay = r.overlay();
        select(r);
        key(r, Qt::Key_T);
        drawOn(r, {70, 60}, {});
        key(r, Qt::Key_H, Qt::ShiftModifier, QStringLiteral("H"));
        key(r, Qt::Key_I, Qt::NoModifier, QStringLiteral("i"));
        key(r, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        key(r, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        // Esc ends the typing, then drops the tool; the capture stays.
        key(r, Qt::Key_Escape);
        key(r, Qt::Key_Escape);
        QVERIFY(overlay && overlay->isVisible());
        // An empty text leaves no mark.
        key(r, Qt::Key_T);
        drawOn(r, {150, 120}, {});
        key(r, Qt::Key_Return, Qt::ControlModifier);
        inFile = saved(r, dir.filePath(QStringLiteral("text.png")));
    }));
    marks::Mark text = expected(marks::Kind::Text, {70, 60}, {70, 60});
    text.text = QStringLiteral("Hi\nx");
    text.style.fontSize = marks::fontSizes[1];
    QCOMPARE(inFile, rendered(r, {text}));
}

void MarkupTest::stylesKeptPerTool()
{
    QTemporaryDir dir;
    Rig r;
    QImage first, second;
    const QList<QPoint> drag{{60, 50}, {120, 100}};
    QVERIFY(r.capture([&] {
        select(r);
        key(r, Qt::Key_R);
        key(r, Qt::Key_3);
        key(r, Qt::Key_BracketRight);
        key(r, Qt::Key_F);
        drawOn(r, drag.first(), drag.mid(1));
        first = saved(r, dir.filePath(QStringLiteral("1.png")));
    }));
    // The next capture: the rectangle keeps its style, the ellipse has its own.
    QVERIFY(r.capture([&] {
        select(r);
        key(r, Qt::Key_R);
        drawOn(r, drag.first(), drag.mid(1));
        key(r, Qt::Key_E);
        drawOn(r, {150, 50}, {{200, 100}});
        second = saved(r, dir.filePath(QStringLiteral("2.png")));
    }));
    marks::Mark rect = expected(marks::Kind::Rectangle, drag.first(), drag.last());
    rect.style = toolStyle(2, 2);
    rect.style.filled = true;
    QCOMPARE(first, rendered(r, {rect}));
    marks::Mark ellipse = expected(marks::Kind::Ellipse, {150, 50}, {200, 100});
    ellipse.id = 2;
    QCOMPARE(second, rendered(r, {rect, ellipse}));
}

int runMarkupTests(int argc, char **argv)
{
    MarkupTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_markup.moc"
