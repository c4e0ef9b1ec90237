// Starting at login on Linux: the entry in $XDG_CONFIG_HOME/autostart, its
// Exec quoted so that the desktop starts exactly this program, removed by
// "off", and read afresh at every question.
#include "platform/autostart.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace qorv::platform;

namespace {

// A file that cannot be opened reads as empty, the same as an empty one, so a caller may poll for
// a file that does not exist yet.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole file but makes no folders, so the parent must exist. A failed check marks the
// test as failed yet returns only from here; the caller's next lines still run.
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

class AutostartTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString config_;
    QString entry_;

private slots:
    // Qt Test calls this before each test function and each data row, so no entry carries over
    // from one to the next. Both variables point into the temporary folder, which keeps the real
    // user's autostart entries out of reach. The config folder itself is not created: turnOn has
    // to make it.
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        config_ = dir_->path() + "/config";
        entry_ = config_ + "/autostart/qorvinel.desktop";
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_));
        qputenv("HOME", QFile::encodeName(dir_->path() + "/home"));
    }

    // The exec column is the complete Exec line of the entry. In the quoting row the single
    // backslash of \e becomes two by quoting and four by the value's escaping, while a double
    // quote gains one backslash that ends up as two.
    void onAndOff_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/qorvinel" << R"(Exec="/usr/bin/qorvinel")";
        QTest::newRow("spaces, Chinese") << "/home/u/我的 程序/qorvinel" << R"(Exec="/home/u/我的 程序/qorvinel")";
        // Inside the quotes " ` $ \ take a backslash, which the value's own
        // escaping doubles; % is doubled, or it would start a field code.
        QTest::newRow("quoting") << R"(/opt/a "b" `c` $d \e 100%/qorvinel)"
                                 << R"(Exec="/opt/a \\"b\\" \\`c\\` \\$d \\\\e 100%%/qorvinel")";
    }

    void onAndOff()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        auto autostart = makeAutostart();
        QVERIFY(!autostart->isOn());
        QString why;
        QVERIFY2(autostart->turnOn(program, &why), qPrintable(why));
        QVERIFY(autostart->isOn());
        // The entry is compared whole, so the order of the keys and the final newline count too.
        const QString expected = "[Desktop Entry]\nType=Application\nName=Qorvinel\n" + exec
            + "\nX-GNOME-Autostart-enabled=true\n";
        QCOMPARE(QString::fromUtf8(contents(entry_)), expected);
        QVERIFY2(autostart->turnOff(&why), qPrintable(why));
        QVERIFY(!QFileInfo::exists(entry_));
        QVERIFY(!autostart->isOn());
        // Already off is no failure.
        QVERIFY2(autostart->turnOff(&why), qPrintable(why));
    }

    // What GLib's desktops start from the entry is this very program, how
    // ever odd its path.
    void startedByTheDesktop()
    {
        const QString folder = dir_->path() + R"(/a "b" `c` $d \e)";
        const QString program = folder + "/qorvinel";
        const QString marker = dir_->path() + "/started";
        QVERIFY(QDir().mkpath(folder));
        // The script records the path it was started by. printf '%s' adds no newline, so the
        // marker can be compared with the program's path as it is.
        put(program, "#!/bin/sh\nprintf '%s' \"$0\" > \"$QORV_TEST_MARKER\"\n");
        // put() leaves the file without the execute bit, and the desktop could not start it.
        QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QString why;
        QVERIFY2(makeAutostart()->turnOn(program, &why), qPrintable(why));

        QProcess launcher;
        // A process environment that is set replaces the inherited one, so it begins as a copy and
        // the marker's path is added.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QORV_TEST_MARKER", marker);
        launcher.setProcessEnvironment(environment);
        launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        launcher.start(QORV_TEST_PYTHON, {QFINDTESTDATA("launch_desktop_entry.py"), entry_});
        QVERIFY(launcher.waitForFinished(30000));
        QCOMPARE(launcher.exitCode(), 0);
        // The launcher may exit before the program it started has written the marker, hence the
        // wait of up to ten seconds.
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(contents(marker)), program, 10000);
    }

    // Removed by hand, or switched off in the desktop's own settings: off.
    void offElsewhere_data()
    {
        QTest::addColumn<QByteArray>("entry");
        // An empty entry tells the test to delete the file, not to write an empty one.
        QTest::newRow("removed") << QByteArray();
        QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nType=Application\nExec=qorvinel\nHidden=true\n");
        QTest::newRow("disabled") << QByteArray("[Desktop Entry]\nExec=qorvinel\nX-GNOME-Autostart-enabled=false\n");
    }

    void offElsewhere()
    {
        QFETCH(QByteArray, entry);
        auto autostart = makeAutostart();
        QString why;
        QVERIFY2(autostart->turnOn("/usr/bin/qorvinel", &why), qPrintable(why));
        QVERIFY(autostart->isOn());
        if (entry.isEmpty())
            QVERIFY(QFile::remove(entry_));
        else
            put(entry_, entry);
        // The same object said on a moment ago, so an answer remembered from turnOn would fail
        // here.
        QVERIFY(!autostart->isOn());
        // Turning on again must also win over an entry that is hidden or disabled, not just over a
        // missing one.
        QVERIFY2(autostart->turnOn("/usr/bin/qorvinel", &why), qPrintable(why));
        QVERIFY(autostart->isOn());
    }

    // Other programs' entries stay.
    void offRemovesOnlyOurs()
    {
        QVERIFY(QDir().mkpath(config_ + "/autostart"));
        put(config_ + "/autostart/other.desktop", "[Desktop Entry]\nExec=other\n");
        auto autostart = makeAutostart();
        QString why;
        QVERIFY2(autostart->turnOn("/usr/bin/qorvinel", &why), qPrintable(why));
        QVERIFY2(autostart->turnOff(&why), qPrintable(why));
        // Hidden files are listed as well, so a temporary file left beside the entry would show
        // up.
        QCOMPARE(QDir(config_ + "/autostart").entryList(QDir::Files | QDir::Hidden), QStringList{"other.desktop"});
    }

    // A relative XDG_CONFIG_HOME is no folder: ~/.config is.
    void relativeConfigHome()
    {
        qputenv("XDG_CONFIG_HOME", "config");
        QString why;
        QVERIFY2(makeAutostart()->turnOn("/usr/bin/qorvinel", &why), qPrintable(why));
        QVERIFY(QFileInfo(dir_->path() + "/home/.config/autostart/qorvinel.desktop").isFile());
    }

    // A plain file in the folder's place stops the autostart folder from being made even for root,
    // whom permissions would not stop. The message has to name the folder that failed.
    void cannotWrite()
    {
        put(config_, "a file where the folder should be");
        auto autostart = makeAutostart();
        QString why;
        QVERIFY(!autostart->turnOn("/usr/bin/qorvinel", &why));
        QVERIFY2(why.contains(config_ + "/autostart"), qPrintable(why));
        QVERIFY(!autostart->isOn());
    }
};

QTEST_GUILESS_MAIN(AutostartTest)
#include "tst_autostart.moc"
