// The main window's own handlers: hot key registered on creation and released
// before destruction, the about button, the skin, and the start point record.
#include "app/bindings.h"
#include "app/build_config.h"
#include "app/layout.h"
#include "app/services.h"
#include "app/shell.h"
#include "picker/frozen_pick.h"
#include "shared/values.h"
#include "widgets/feedback_label.h"
#include "widgets/period_timer.h"
#include "widgets/skin.h"
#include "widgets/window.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace qorv;

namespace {

struct HotKeyCall {
    QString op;
    QWidget *owner;
    platform::FeedbackLabel *receiver;
    Qt::KeyboardModifiers modifiers;
    int key;
    int id;
};

class ScriptedHotKeys : public platform::GlobalHotKeys
{
public:
    explicit ScriptedHotKeys(QList<HotKeyCall> &log, int answer) : log_(log), answer_(answer) {}
    int registerHotKey(QWidget *o, std::function<void()> pressed, Qt::KeyboardModifiers m, int k) override
    {
        // The label the press is delivered to, where it goes to one.
        const auto *raise = pressed.target<platform::RaiseFeedback>();
        log_.append({QStringLiteral("register"), o, raise ? raise->label.data() : nullptr, m, k, answer_});
        return answer_;
    }
    bool unregisterHotKey(QWidget *o, int id) override
    {
        log_.append({QStringLiteral("unregister"), o, nullptr, {}, 0, id});
        return true;
    }
    // A desktop that answers after the registration returned, and says no.
    void refuseLater(int id) { reportRefused(id); }

private:
    QList<HotKeyCall> &log_;
    int answer_;
};

class LosableScreen final : public platform::ScreenSource
{
public:
    int holds = 0;
    QSize size() const override { return {640, 480}; }
    QImage grab(const QRect &) const override { return {}; }
    QPoint pointer() const override { return {}; }
    void hold() override { ++holds; }
    void release() override { --holds; }
    void lose(const QString &why) const { reportUnavailable(why); }
};

// A desktop that tells only our own windows where the pointer is: pick mode
// reads a still picture under a window of ours.
class StillScreen final : public platform::ScreenSource
{
public:
    QSize size() const override { return {64, 48}; }
    QImage grab(const QRect &r) const override { return picture().copy(r); }
    QPoint pointer() const override { return {10, 10}; }
    bool pointerEverywhere() const override { return false; }
    QImage stillPicture() override { return picture(); }

private:
    QImage picture() const
    {
        QImage p(size(), QImage::Format_RGB32);
        p.fill(Qt::red);
        return p;
    }
};

class RecordedMessages final : public platform::MessageBoxes
{
public:
    QStringList texts;
    void show(QWidget *, const QString &text, const QString &) override { texts << text; }
};

} // namespace

class ShellTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { qApp->setStyleSheet(QString()); }

    void hotKeyLifeCycle_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("granted") << 7;
        QTest::newRow("refused by another program") << 0;
    }
    void hotKeyLifeCycle()
    {
        QFETCH(int, answer);
        QList<HotKeyCall> log;
        程序值 值;
        服务 s = 本机服务();
        s.热键 = std::make_unique<ScriptedHotKeys>(log, answer);
        QStringList opened;
        s.打开网址 = [&](const QString &a) { opened << a; return true; };
        主界面 ui;
        建立主界面(ui, QStringLiteral("a@b.c"));
        绑定主界面(值, s, ui);

        ui.窗口_主界面->load();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].op, QStringLiteral("register"));
        QCOMPARE(log[0].owner, ui.窗口_主界面);
        QCOMPARE(log[0].receiver, ui.取色.反馈);
        QCOMPARE(log[0].modifiers, Qt::AltModifier);
        QCOMPARE(log[0].key, 65);
        QCOMPARE(值.热键标识, answer);
        QVERIFY(ui.窗口_主界面->isVisible());

        ui.软件制作->click();
        QCOMPARE(opened, QStringList(QString::fromUtf8(QORV_MAKER_URL)));

        // Closing (close box or Esc) releases the key with the stored id
        // while the window still exists, exactly once.
        QPointer<platform::Window> w = ui.窗口_主界面;
        QSignalSpy gone(w.data(), &QObject::destroyed);
        QTest::keyClick(w.data(), Qt::Key_Escape);
        QVERIFY(gone.wait(2000));
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[1].op, QStringLiteral("unregister"));
        QCOMPARE(log[1].id, answer);
        QVERIFY(!w);
    }

    // Alt+A refused at once (another program holds it) or later (a desktop
    // that answers late): the start button's tooltip and the title while
    // picking say so, and Esc ends pick mode as Alt+A would, leaving the
    // program running; a second Esc, out of pick mode, closes it as ever.
    // With the key granted Esc closes the program even while picking.
    void escEndsPickModeWithoutHotKey_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("refusedLater");
        QTest::addColumn<bool>("missing");
        QTest::newRow("granted") << 7 << false << false;
        QTest::newRow("refused at registration") << 0 << false << true;
        QTest::newRow("refused by the desktop later") << 7 << true << true;
    }
    void escEndsPickModeWithoutHotKey()
    {
        QFETCH(int, answer);
        QFETCH(bool, refusedLater);
        QFETCH(bool, missing);
        QList<HotKeyCall> log;
        程序值 值;
        服务 s = 本机服务();
        auto keys = std::make_unique<ScriptedHotKeys>(log, answer);
        ScriptedHotKeys *hotKeys = keys.get();
        s.热键 = std::move(keys);
        主界面 ui;
        建立主界面(ui, QStringLiteral("a@b.c"));
        绑定主界面(值, s, ui);
        ui.窗口_主界面->load();
        if (refusedLater)
            hotKeys->refuseLater(answer);
        const QString notice = QString::fromUtf8("Alt+A 已被其他程序占用（常见于聊天软件的截图快捷键），按 Esc 停止取色");
        QCOMPARE(ui.取色.按钮_开始->toolTip(), missing ? notice : QString());

        QPointer<platform::Window> w = ui.窗口_主界面;
        ui.取色.按钮_开始->click();
        QVERIFY(值.取色中);
        QTRY_VERIFY(w->windowTitle().startsWith(QStringLiteral("X:")));
        QCOMPARE(w->windowTitle().endsWith(notice), missing);

        QSignalSpy gone(w.data(), &QObject::destroyed);
        QTest::keyClick(w.data(), Qt::Key_Escape);
        if (!missing) {
            QVERIFY(gone.wait(2000));
            return;
        }
        QVERIFY(w);
        QVERIFY(!值.取色中);
        QCOMPARE(ui.取色.时钟_取色->period(), 0);
        QCOMPARE(ui.取色.按钮_开始->text(), QString::fromUtf8("开始取色"));
        QTest::keyClick(w.data(), Qt::Key_Escape);
        QVERIFY(gone.wait(2000));
    }

    // On the still picture a left click, or Esc, ends pick mode as Alt+A
    // does, and the picture's window goes: the input as the window system
    // delivers it, to whatever child of the window lies under the pointer.
    void stillPictureEndsOnClickOrEsc_data()
    {
        QTest::addColumn<bool>("click");
        QTest::newRow("left click") << true;
        QTest::newRow("Esc") << false;
    }
    void stillPictureEndsOnClickOrEsc()
    {
        QFETCH(bool, click);
        程序值 值;
        服务 s = 本机服务();
        s.屏幕 = std::make_unique<StillScreen>();
        主界面 ui;
        建立主界面(ui, QStringLiteral("a@b.c"));
        绑定主界面(值, s, ui);
        ui.窗口_主界面->load();

        ui.取色.按钮_开始->click();
        QVERIFY(值.取色中);
        QVERIFY(ui.取色.静止);
        QPointer<platform::Window> still = ui.取色.静止->窗口.窗口_静止画面;
        QVERIFY(QTest::qWaitForWindowExposed(still));
        if (click)
            QTest::mouseClick(still->windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
        else
            QTest::keyClick(still.data(), Qt::Key_Escape);
        QTRY_VERIFY(!值.取色中);
        QCOMPARE(ui.取色.按钮_开始->text(), QString::fromUtf8("开始取色"));
        QVERIFY(!ui.取色.静止);
        QTRY_VERIFY(!still || !still->isVisible());
        delete ui.窗口_主界面;
    }

    // The screen goes away during pick mode: pick mode ends as with Alt+A,
    // the screen is let go, and the person reads why exactly once.
    void screenLostDuringPickMode()
    {
        程序值 值;
        服务 s = 本机服务();
        auto screen = std::make_unique<LosableScreen>();
        LosableScreen *scr = screen.get();
        s.屏幕 = std::move(screen);
        auto messages = std::make_unique<RecordedMessages>();
        RecordedMessages *shown = messages.get();
        s.消息框 = std::move(messages);
        主界面 ui;
        建立主界面(ui, QStringLiteral("a@b.c"));
        绑定主界面(值, s, ui);
        ui.窗口_主界面->load();

        ui.取色.按钮_开始->click();
        QVERIFY(值.取色中);
        QCOMPARE(scr->holds, 1);
        const QString why = QString::fromUtf8("无法获取屏幕画面：测试");
        scr->lose(why);
        QVERIFY(!值.取色中);
        QCOMPARE(ui.取色.时钟_取色->period(), 0);
        QCOMPARE(ui.取色.按钮_开始->text(), QString::fromUtf8("开始取色"));
        QCOMPARE(scr->holds, 0);
        QTRY_COMPARE(shown->texts, QStringList(why));
        QTest::qWait(50);
        QCOMPARE(shown->texts, QStringList(why));

        // Lost while the main window is hidden, as behind a capture whose
        // screen is frozen already: told once the window is back, not over
        // the capture.
        ui.窗口_主界面->hide();
        const QString later = QString::fromUtf8("无法获取屏幕画面：之后");
        scr->lose(later);
        QTest::qWait(50);
        QCOMPARE(shown->texts, QStringList(why));
        ui.窗口_主界面->show();
        QTRY_COMPARE(shown->texts, (QStringList{why, later}));
        ui.窗口_主界面->hide();
        ui.窗口_主界面->show();
        QTest::qWait(50);
        QCOMPARE(shown->texts, (QStringList{why, later}));
        delete ui.窗口_主界面;
    }

    void startPointIsReleasedOnce()
    {
        程序值 值;
        const int before = 起点释放次数();
        起点记录 *p = 创建起点(值);
        QVERIFY(p && p->x == 0 && p->y == 0);
        释放起点(值);
        释放起点(值);
        QCOMPARE(起点释放次数(), before + 1);
        QVERIFY(!值.起点);
    }

    void skin()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString old = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // Nothing here and nothing installed beside the test program: default look.
        QCOMPARE(platform::SkinH_AttachEx(QStringLiteral("skin/none.she"), QString()) < 0, true);
        QVERIFY(qApp->styleSheet().isEmpty());

        QDir().mkdir(QStringLiteral("skin"));
        QFile f(QStringLiteral("skin/black.she"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("QWidget { color: #eeeeee; }");
        f.close();
        // The relative path of the other platform's separator works too.
        QCOMPARE(platform::SkinH_AttachEx(QStringLiteral("skin\\black.she"), QString()), 0);
        QCOMPARE(qApp->styleSheet(), QStringLiteral("QWidget { color: #eeeeee; }"));

        // A file that is not text leaves the look as it was.
        qApp->setStyleSheet(QString());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\xff\xfe\x00\x01\x80", 5));
        f.close();
        QVERIFY(platform::SkinH_AttachEx(QStringLiteral("skin/black.she"), QString()) < 0);
        QVERIFY(qApp->styleSheet().isEmpty());
        QDir::setCurrent(old);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    ShellTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_shell.moc"
