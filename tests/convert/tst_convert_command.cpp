// The converter tab's command against a scripted person (dialog answers) and
// a scripted conversion service.
#include "app/layout.h"
#include "convert/command.h"
#include "convert/conversion_service.h"
#include "widgets/window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QThread>
#include <QTimer>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace qorv;

namespace {

// One message as the person would have met it, with the main window's on-top state at that moment.
struct Shown {
    QString text;
    QString title;
    bool onTopWhileShown;
};

class ScriptedMessages : public platform::MessageBoxes
{
public:
    // The window is only borrowed and must outlive this object.
    explicit ScriptedMessages(platform::Window *main) : main_(main) {}
    void show(QWidget *, const QString &text, const QString &title) override
    {
        // The on-top state is read here because the command changes it again once the message is
        // gone, when a test could no longer see it.
        shown.append({text, title, main_->alwaysOnTop()});
    }
    QList<Shown> shown;

private:
    platform::Window *main_;
};

// Answers each showing with the next scripted path; an empty one cancels.
class ScriptedDialogs : public platform::FileDialogs
{
public:
    bool show(QWidget *, platform::FileDialog &d) override
    {
        // Stored before an answer is filled in, so `seen` shows the mode, name and extension the
        // command itself had set.
        seen.append(d);
        // A list that has run out counts as a cancel, like an empty entry. An empty entry is used
        // up, so the next showing gets the one after it.
        if (answers.isEmpty() || answers.first().isEmpty()) {
            if (!answers.isEmpty())
                answers.removeFirst();
            return false;
        }
        d.fileName = answers.takeFirst();
        return true;
    }
    QStringList answers;
    QList<platform::FileDialog> seen;
};

// Converts nothing: each operation writes its name and arguments into `call` and returns `answer`.
// Only the latest call is kept, and an empty `call` means that the service was not reached.
class ScriptedService : public convert::ConversionService
{
public:
    std::int32_t answer = 1;
    QString call;

    std::int32_t record(const QString &c)
    {
        call = c;
        return answer;
    }
    static QString paths(const QString &a, const QString &b) { return a + QLatin1Char(',') + b; }

    std::int32_t toSgi(const QString &a, const QString &b) override { return record("SGI " + paths(a, b)); }
    std::int32_t toPic(const QString &a, const QString &b) override { return record("PIC " + paths(a, b)); }
    std::int32_t toPcx(const QString &a, const QString &b) override { return record("PCX " + paths(a, b)); }
    std::int32_t toPbm(const QString &a, const QString &b) override { return record("PBM " + paths(a, b)); }
    std::int32_t toPgm(const QString &a, const QString &b, bool bin) override
    {
        // The flag is written as 1 or 0, as the expected texts in the table have it.
        return record(QString("PGM %1 %2").arg(paths(a, b)).arg(bin));
    }
    std::int32_t toBmp(const QString &a, const QString &b) override { return record("BMP " + paths(a, b)); }
    std::int32_t toTif(const QString &a, const QString &b, bool c) override
    {
        return record(QString("TIF %1 %2").arg(paths(a, b)).arg(c));
    }
    std::int32_t toPng(const QString &a, const QString &b, int bits) override
    {
        return record(QString("PNG %1 %2").arg(paths(a, b)).arg(bits));
    }
    std::int32_t toPpm(const QString &a, const QString &b, bool bin) override
    {
        return record(QString("PPM %1 %2").arg(paths(a, b)).arg(bin));
    }
    std::int32_t toJpg(const QString &a, const QString &b, bool p, int q, bool o, int s) override
    {
        return record(QString("JPG %1 %2 %3 %4 %5").arg(paths(a, b)).arg(p).arg(q).arg(o).arg(s));
    }
};

QString u(const char *s) { return QString::fromUtf8(s); }

} // namespace

// QTest runs init and cleanup around every test function and every data row, so each gets a newly
// built window, while `dir` is shared by the whole run.
class CommandTest : public QObject
{
    Q_OBJECT
    主界面 ui;
    QTemporaryDir dir;

    QRadioButton *radio(const QString &format)
    {
        // Found by object name, a fixed prefix followed by the format. An unknown format gives
        // null, which `select` does not check.
        return ui.窗口_主界面->findChild<QRadioButton *>(u("单选框") + format);
    }
    void select(const QString &format)
    {
        if (format.isEmpty()) {
            // An exclusive group does not let its checked button be cleared, so exclusivity is off
            // while all are unchecked and then back on.
            auto *group = radio(QStringLiteral("JPG"))->group();
            group->setExclusive(false);
            for (auto *b : group->buttons())
                b->setChecked(false);
            group->setExclusive(true);
        } else {
            radio(format)->setChecked(true);
        }
    }

private slots:
    void init()
    {
        建立主界面(ui, QStringLiteral("x@y.z"));
        ui.窗口_主界面->show();
    }
    void cleanup() { delete ui.窗口_主界面; }

    // The expected calls are written with the short paths "s" and "d"; the test puts the real
    // destination into that form before comparing.
    void eachFormatCallsItsOperation_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("call");
        QTest::newRow("SGI") << "SGI" << ".sgi" << "SGI s,d";
        QTest::newRow("PIC") << "PIC" << ".pic" << "PIC s,d";
        QTest::newRow("PCX") << "PCX" << ".pcx" << "PCX s,d";
        QTest::newRow("PBM") << "PBM" << ".pbm" << "PBM s,d";
        QTest::newRow("PGM") << "PGM" << ".pgm" << "PGM s,d 1";
        QTest::newRow("BMP") << "BMP" << ".bmp" << "BMP s,d";
        QTest::newRow("TIF") << "TIF" << ".tif" << "TIF s,d 0";
        QTest::newRow("PNG") << "PNG" << ".png" << "PNG s,d 24";
        QTest::newRow("PPM") << "PPM" << ".ppm" << "PPM s,d 1";
        // The arguments are progressive off, quality 100, optimise on and smoothing 0.
        QTest::newRow("JPG") << "JPG" << ".jpg" << "JPG s,d 0 100 1 0";
    }
    void eachFormatCallsItsOperation()
    {
        QFETCH(QString, format);
        select(format);
        ScriptedMessages msgs(ui.窗口_主界面);
        ScriptedDialogs dialogs;
        ScriptedService service;
        // The destination is a real path in the temporary folder, since the command checks whether
        // that file is in use before it calls the service. The source may be a bare "s", as the
        // scripted service never opens it.
        const QString d = dir.filePath(QStringLiteral("d"));
        dialogs.answers = {QStringLiteral("s"), d};
        转换点击(ui.转换, msgs, dialogs, service);

        QString call = service.call;
        QTEST(call.replace(d, QStringLiteral("d")), "call");
        QCOMPARE(dialogs.seen.size(), 2);
        QCOMPARE(dialogs.seen[0].mode, platform::FileDialog::Mode::Open);
        QCOMPARE(dialogs.seen[1].mode, platform::FileDialog::Mode::Save);
        // The one dialog object serves both questions, so the source name "s" must be cleared
        // before the destination is asked for.
        QVERIFY(dialogs.seen[1].fileName.isEmpty());
        QTEST(dialogs.seen[1].defaultExtension, "extension");
        QCOMPARE(msgs.shown.size(), 1);
        QCOMPARE(msgs.shown[0].text, u("文件转化成功！"));
        QVERIFY(msgs.shown[0].title.isEmpty());
        // On top is off while the message shows and on again afterwards, as the next check
        // confirms.
        QVERIFY(!msgs.shown[0].onTopWhileShown);
        QVERIFY(ui.窗口_主界面->alwaysOnTop());
        // Back in open mode, keeping the last name and extension for next time.
        const platform::FileDialog &after = ui.通用对话框_图片转换;
        QCOMPARE(after.mode, platform::FileDialog::Mode::Open);
        QCOMPARE(after.fileName, d);
        QTEST(after.defaultExtension, "extension");
    }

    void firstFormatInTableOrderWins()
    {
        // Radio buttons are exclusive in the window, but the command's own
        // order is what decides: SGI is tested before JPG.
        auto *group = radio(QStringLiteral("JPG"))->group();
        // With exclusivity on, checking SGI would uncheck JPG and leave no choice for the command
        // to make.
        group->setExclusive(false);
        radio(QStringLiteral("JPG"))->setChecked(true);
        radio(QStringLiteral("SGI"))->setChecked(true);
        ScriptedMessages msgs(ui.窗口_主界面);
        ScriptedDialogs dialogs;
        dialogs.answers = {QStringLiteral("s"), dir.filePath(QStringLiteral("d"))};
        ScriptedService service;
        转换点击(ui.转换, msgs, dialogs, service);
        QVERIFY(service.call.startsWith(QStringLiteral("SGI ")));
        group->setExclusive(true);
    }

    // Pairs each result code with its message. An empty message means the command must stay silent
    // for that code, so unlisted codes get no general error text.
    void resultMessages_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("1") << 1 << u("文件转化成功！");
        QTest::newRow("0") << 0 << u("位置错误，文件保存失败！");
        QTest::newRow("-1") << -1 << u("文件不存在，或不能打开！");
        QTest::newRow("-2") << -2 << u("系统资源部足，文件转化失败！");
        QTest::newRow("-3") << -3 << u("该文件格式，暂不被支持，文件转化失败！");
        QTest::newRow("-4") << -4 << u("编码时出错，文件转化失败！");
        QTest::newRow("-6") << -6 << u("编码时系统资源不足，文件转化失败！");
        QTest::newRow("-7") << -7 << u("编码参数错误");
        QTest::newRow("-5 has none") << -5 << QString();
        QTest::newRow("2 has none") << 2 << QString();
        QTest::newRow("-100 has none") << -100 << QString();
    }
    void resultMessages()
    {
        QFETCH(int, code);
        QFETCH(QString, message);
        select(QStringLiteral("PNG"));
        ui.窗口_主界面->setAlwaysOnTop(false); // switched on after the report, whatever it was
        ScriptedMessages msgs(ui.窗口_主界面);
        ScriptedDialogs dialogs;
        dialogs.answers = {QStringLiteral("s"), dir.filePath(QStringLiteral("d"))};
        ScriptedService service;
        service.answer = code;
        转换点击(ui.转换, msgs, dialogs, service);
        if (message.isEmpty()) {
            QVERIFY(msgs.shown.isEmpty());
        } else {
            QCOMPARE(msgs.shown.size(), 1);
            QCOMPARE(msgs.shown[0].text, message);
            QVERIFY(!msgs.shown[0].onTopWhileShown);
        }
        QVERIFY(ui.窗口_主界面->alwaysOnTop());
        QCOMPARE(ui.通用对话框_图片转换.mode, platform::FileDialog::Mode::Open);
    }

    void noFormatSelected()
    {
        select(QString());
        ScriptedMessages msgs(ui.窗口_主界面);
        ScriptedDialogs dialogs;
        ScriptedService service;
        转换点击(ui.转换, msgs, dialogs, service);
        // The format is checked before anything is asked, so neither the dialogs nor the service
        // are reached.
        QVERIFY(dialogs.seen.isEmpty());
        QVERIFY(service.call.isEmpty());
        QCOMPARE(msgs.shown.size(), 1);
        QCOMPARE(msgs.shown[0].text, u("请选择一个图片转化的格式！"));
        QCOMPARE(msgs.shown[0].title, u("错误"));
        QVERIFY(!msgs.shown[0].onTopWhileShown);
        QVERIFY(ui.窗口_主界面->alwaysOnTop());
    }

    void cancellations()
    {
        select(QStringLiteral("BMP"));
        // Shared by both halves, so the later check that `call` is empty covers the cancelled
        // source as well.
        ScriptedService service;
        {
            // Source cancelled: nothing at all, dialog untouched.
            ScriptedMessages msgs(ui.窗口_主界面);
            ScriptedDialogs dialogs;
            // One cancel must end the run. Going on to the second question would find no answer
            // left and bring up the location error, which the empty message list rules out.
            dialogs.answers = {QString()};
            ui.窗口_主界面->setAlwaysOnTop(false);
            转换点击(ui.转换, msgs, dialogs, service);
            QVERIFY(msgs.shown.isEmpty());
            QVERIFY(!ui.窗口_主界面->alwaysOnTop()); // left as it was
            QCOMPARE(ui.通用对话框_图片转换.mode, platform::FileDialog::Mode::Open);
        }
        {
            // Destination cancelled: reported as a location error, service not called.
            ScriptedMessages msgs(ui.窗口_主界面);
            ScriptedDialogs dialogs;
            dialogs.answers = {QStringLiteral("s"), QString()};
            转换点击(ui.转换, msgs, dialogs, service);
            QVERIFY(service.call.isEmpty());
            QCOMPARE(msgs.shown.size(), 1);
            QCOMPARE(msgs.shown[0].text, u("位置错误，文件保存失败！"));
            QVERIFY(ui.窗口_主界面->alwaysOnTop());
            QCOMPARE(ui.通用对话框_图片转换.mode, platform::FileDialog::Mode::Open);
            // The first answer "s" is gone: the name was cleared for the second dialog, and the
            // cancel put nothing in its place.
            QVERIFY(ui.通用对话框_图片转换.fileName.isEmpty());
            // The extension was set before the second dialog appeared and stays after the cancel.
            QCOMPARE(ui.通用对话框_图片转换.defaultExtension, QStringLiteral(".bmp"));
        }
    }

    void destinationHeldByAnotherProgram()
    {
        select(QStringLiteral("PNG"));
        const QString held = dir.filePath(QStringLiteral("held.png"));
        QFile f(held);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        // A flock lock belongs to the open file description, not to the process, so this
        // descriptor conflicts with one the command opens itself and can play the other program.
        const int fd = ::open(QFile::encodeName(held).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        // LOCK_NB makes a lock that cannot be had fail the test at once instead of hanging it.
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);

        ui.窗口_主界面->setAlwaysOnTop(false);
        ScriptedMessages msgs(ui.窗口_主界面);
        ScriptedDialogs dialogs;
        dialogs.answers = {QStringLiteral("s"), held};
        ScriptedService service;
        转换点击(ui.转换, msgs, dialogs, service);
        ::close(fd);

        // The destination is tested before the conversion starts, so the service is never called
        // for a file in use.
        QVERIFY(service.call.isEmpty());
        QCOMPARE(msgs.shown.size(), 1);
        QCOMPARE(msgs.shown[0].text, u("文件被占用！保存失败"));
        QVERIFY(msgs.shown[0].title.isEmpty());
        QVERIFY(!ui.窗口_主界面->alwaysOnTop()); // not touched on this way out
        QCOMPARE(ui.通用对话框_图片转换.mode, platform::FileDialog::Mode::Open);
    }

    void clicksDuringTheRunAreDropped()
    {
        // A slow service: a click on the button meanwhile must not start a
        // second run, while the window keeps being served.
        select(QStringLiteral("PNG"));
        // Overrides only the PNG operation, the format selected above, and counts the runs that
        // reach it.
        class Slow : public ScriptedService
        {
        public:
            int calls = 0;
            std::int32_t toPng(const QString &, const QString &, int) override
            {
                ++calls;
                // Long enough for several 50 ms ticks. Were this sleep on the GUI thread, the
                // timer could not fire during it.
                QThread::msleep(300);
                return 1;
            }
        } service;
        ScriptedMessages msgs(ui.窗口_主界面);
        ScriptedDialogs dialogs;
        // Two full pairs of answers: with one pair, a wrongly started second run would stop at a
        // cancelled dialog and the call count would still be 1.
        dialogs.answers = {QStringLiteral("s"), dir.filePath(QStringLiteral("d")), QStringLiteral("s2"),
                           dir.filePath(QStringLiteral("d2"))};
        // Connected as in real use, so that the timer's clicks and the first click take the same
        // way into the command.
        QObject::connect(ui.转换.按钮_转换, &QPushButton::clicked, ui.窗口_主界面,
                         [&] { 转换点击(ui.转换, msgs, dialogs, service); });
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            QTest::mouseClick(ui.转换.按钮_转换, Qt::LeftButton);
        });
        // Started before the click, because the click returns only when the run is over.
        timer.start(50);
        ui.转换.按钮_转换->click();
        timer.stop();
        QCOMPARE(service.calls, 1);
        // About six ticks fit into the 300 ms; asking for two leaves room for a slow machine. It
        // also shows that clicks really were attempted, without which the count of one would prove
        // nothing.
        QVERIFY(ticks >= 2); // the event loop was served meanwhile
    }
};

// The application object must exist before any widget is made. Quitting on the last closed window
// is off because cleanup removes the main window after each test while more tests follow.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    CommandTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_convert_command.moc"
