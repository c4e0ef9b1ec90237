// Reading the text in a selection through the real capture windows and
// handlers, with the real reader: Ctrl+Shift+O reads the frozen pixels (a
// mark drawn over the text changes nothing), the text goes to the clipboard
// and into 识别结果, selected, and the capture ends; no text leaves the
// clipboard alone; Esc gives up and the capture stays; without language data
// or without the engine's module the bar's button is disabled and says why.
#include "rig.h"

#include "capture/markup_toolbar.h"
#include "capture/text_result.h"
#include "ocr/reader.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <thread>

using namespace qorv;
using rig::Rig;

namespace {

const QStringList kLines = {QString::fromUtf8("文件已保存到桌面"), QStringLiteral("The file was saved.")};
const QRect kText(40, 40, 320, 100);

// A light panel with two lines of 16 px text on the rig's pattern.
QImage screenWithText()
{
    QImage img = rig::pattern({480, 300});
    QPainter p(&img);
    p.fillRect(kText, QColor(0xF5, 0xF5, 0xF5));
    QFont f;
    f.setFamilies({QStringLiteral("WenQuanYi Micro Hei")});
    f.setPixelSize(16);
    f.setHintingPreference(QFont::PreferNoHinting);
    p.setFont(f);
    p.setPen(QColor(0x14, 0x14, 0x14));
    for (int i = 0; i < kLines.size(); ++i)
        p.drawText(kText.topLeft() + QPoint(20, 35 + 30 * i), kLines[i]);
    return img;
}

void key(Rig &r, int k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, k, m);
    QCoreApplication::sendEvent(r.overlay()->windowHandle(), &press);
}

// The real reader, with the build's engine module (the tests do not lie
// beside the program, where it looks).
std::unique_ptr<ocr::TextReader> reader(const QString &dataFolder = {},
                                        const QString &module = QStringLiteral(QORV_TEST_OCR_MODULE))
{
    return ocr::makeTextReader(dataFolder, module);
}

void readText(Rig &r)
{
    key(r, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
}

TextResult *resultWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<TextResult *>(w); t && t->isVisible())
            return t;
    return nullptr;
}

QString withoutBlankLines(const QString &text)
{
    QStringList out;
    for (const QString &l : text.split(u'\n'))
        if (!l.trimmed().isEmpty())
            out << l;
    return out.join(u'\n');
}

// An engine that never finishes on its own: it stops only when told to.
class StuckReader final : public ocr::TextReader
{
public:
    std::shared_ptr<std::atomic<bool>> toldToStop = std::make_shared<std::atomic<bool>>(false);
    QString unavailable() const override { return {}; }
    void warmUp() override {}
    ocr::识别结果 read(const QImage &, double, const std::atomic<bool> &cancelled) override
    {
        while (!cancelled)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        *toldToStop = true;
        return {ocr::识别结果::状态::取消, {}, {}};
    }
};

} // namespace

class ReadTextTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { delete resultWindow(); }
    void readsTheFrozenPixelsIntoTheWindowAndTheClipboard();
    void noTextLeavesTheClipboardAlone();
    void escGivesUp();
    void givenUpWhenTooLong();
    void engineMissing_data();
    void engineMissing();
};

void ReadTextTest::readsTheFrozenPixelsIntoTheWindowAndTheClipboard()
{
    Rig r(reader());
    r.screen->picture = screenWithText();
    QVERIFY(r.capture([&] {
        r.drag(kText.topLeft(), {kText.bottomRight() + QPoint(1, 1)});
        auto *bar = r.overlay()->findChild<MarkupBar *>();
        auto *button = bar->findChild<QToolButton *>(QString::fromUtf8("识别文字"));
        QVERIFY(button->isEnabled());
        // A filled rectangle over the second line: the marks are left out.
        key(r, Qt::Key_R);
        key(r, Qt::Key_F);
        platform::Canvas *c = r.selection();
        const QPoint from = kText.topLeft() + QPoint(10, 55), to = kText.topLeft() + QPoint(300, 90);
        r.screen->pointerAt = from;
        r.press(c, Qt::LeftButton, from - c->pixelGeometry().topLeft());
        r.move(to);
        r.screen->pointerAt = to;
        r.release(c, Qt::LeftButton, to - c->pixelGeometry().topLeft());
        key(r, Qt::Key_R);
        readText(r);
    }));
    const QString want = kLines.join(u'\n');
    QCOMPARE(withoutBlankLines(r.clipboard->text), want);
    TextResult *w = resultWindow();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString::fromUtf8("识别结果"));
    auto *box = w->findChild<QPlainTextEdit *>(QStringLiteral("编辑框_识别结果"));
    QCOMPARE(box->toPlainText(), r.clipboard->text);
    QCOMPARE(box->textCursor().selectedText().size(), box->toPlainText().size());
    QVERIFY(w->alwaysOnTop());
    // The capture ended as after a copy: its windows are gone, the main
    // window is back.
    QVERIFY(!r.overlay());
    QVERIFY(r.ui.窗口_主界面->isVisible());
    // 复制 copies what the box holds now, corrected or not.
    box->setPlainText(QStringLiteral("corrected"));
    w->findChild<QPushButton *>(QStringLiteral("按钮_复制"))->click();
    QCOMPARE(r.clipboard->text, QStringLiteral("corrected"));
    // Esc closes it.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &esc);
    QTRY_VERIFY(!resultWindow());
}

void ReadTextTest::noTextLeavesTheClipboardAlone()
{
    Rig r(reader());
    QImage plain(480, 300, QImage::Format_RGB32);
    plain.fill(QColor(0x30, 0x60, 0x90));
    r.screen->picture = plain;
    QVERIFY(r.capture([&] {
        r.drag({50, 50}, {{250, 150}});
        readText(r);
    }));
    QCOMPARE(r.clipboard->puts, 0);
    TextResult *w = resultWindow();
    QVERIFY(w);
    auto *label = w->findChild<QLabel *>(QStringLiteral("标签_识别结果"));
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), QString::fromUtf8("未识别到文字"));
    QVERIFY(!w->findChild<QPushButton *>(QStringLiteral("按钮_复制"))->isEnabled());
}

void ReadTextTest::escGivesUp()
{
    Rig r(reader());
    r.screen->picture = screenWithText();
    bool stayed = false;
    QVERIFY(r.capture([&] {
        r.drag(kText.topLeft(), {kText.bottomRight() + QPoint(1, 1)});
        // Esc waits in the queue, so it comes while the reading runs.
        QCoreApplication::postEvent(r.overlay()->windowHandle(),
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        readText(r);
        // The capture goes on, with its selection.
        stayed = r.overlay() && r.selection()->isVisible();
    }));
    QVERIFY(stayed);
    QCOMPARE(r.clipboard->puts, 0);
    QVERIFY(!resultWindow());
}

void ReadTextTest::givenUpWhenTooLong()
{
    // (The limit is 30 s in the program; a fifth of a second here.)
    auto stuck = std::make_unique<StuckReader>();
    const auto toldToStop = stuck->toldToStop;
    Rig r(std::move(stuck), 200);
    r.screen->picture = screenWithText();
    bool stayed = false;
    QVERIFY(r.capture([&] {
        r.drag(kText.topLeft(), {kText.bottomRight() + QPoint(1, 1)});
        readText(r);
        stayed = r.overlay() && r.selection()->isVisible();
    }));
    QVERIFY(stayed);
    QCOMPARE(r.messages->shown.last(), QString::fromUtf8("文字识别超过 30 秒仍未完成，已放弃。请缩小选区后再试。"));
    QCOMPARE(r.clipboard->puts, 0);
    QVERIFY(!resultWindow());
    // The engine was told to stop, and did.
    QTRY_VERIFY(toldToStop->load());
}

void ReadTextTest::engineMissing_data()
{
    QTest::addColumn<bool>("noData");
    QTest::addColumn<bool>("noModule");
    QTest::addColumn<QString>("why");
    QTest::newRow("language data") << true << false << QString::fromUtf8("缺少文字识别的语言数据");
    QTest::newRow("engine module") << false << true << QString::fromUtf8("缺少文字识别引擎");
}

void ReadTextTest::engineMissing()
{
    QFETCH(bool, noData);
    QFETCH(bool, noModule);
    QFETCH(QString, why);
    QTemporaryDir empty;
    Rig r(reader(noData ? empty.path() : QString(),
                 noModule ? empty.filePath(QStringLiteral(QORV_TEST_OCR_MODULE_NAME)) : QStringLiteral(QORV_TEST_OCR_MODULE)));
    r.screen->picture = screenWithText();
    QString tip;
    bool enabled = true, stayed = false;
    QVERIFY(r.capture([&] {
        r.drag(kText.topLeft(), {kText.bottomRight() + QPoint(1, 1)});
        auto *button = r.overlay()->findChild<MarkupBar *>()->findChild<QToolButton *>(QString::fromUtf8("识别文字"));
        enabled = button->isEnabled();
        tip = button->toolTip();
        readText(r);
        stayed = r.overlay() != nullptr;
    }));
    QVERIFY(!enabled);
    QVERIFY2(tip.startsWith(QString::fromUtf8("识别文字不可用：") + why), qPrintable(tip));
    // The key says the same, and the capture goes on.
    QVERIFY(stayed);
    QVERIFY(r.messages->shown.last().startsWith(QString::fromUtf8("识别文字不可用：")));
    QCOMPARE(r.clipboard->puts, 0);
}

int runReadTextTests(int argc, char **argv)
{
    ReadTextTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_read_text.moc"
