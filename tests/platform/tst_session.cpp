// What a Wayland session needs kept and decided: the stored permission (the
// restore token), the screen backend, and the hot key as the portal names it.
#include "platform/linux/backend_choice.h"
#include "platform/wayland/hotkey.h"
#include "platform/wayland/restore_token.h"
#include "platform/wayland/screen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace qorv::platform;

// Runs each check as a Qt Test slot: a slot ending in _data fills a table, and the slot of the
// same name without that ending runs once for each row, fetching the columns by name. The
// decisions (cursor mode, message, backend, hot key) are plain calls compared with the row. The
// token slots work on real files in a QTemporaryDir that goes away with the slot, so none depends
// on what another left. The three enums are declared as metatypes so that they can be table
// columns.
Q_DECLARE_METATYPE(ScreenBackend)
Q_DECLARE_METATYPE(SharingStep)
Q_DECLARE_METATYPE(PortalAnswer)

namespace {

// Keeps the permission bits and drops the file type, so a regular file gives 0600 and not 0100600.
// A path that cannot be looked up gives -1, which equals no mode. stat() follows links, so for a
// link this is the mode of its target.
int modeOf(const QString &path)
{
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

class SessionTest : public QObject
{
    Q_OBJECT

private slots:
    // What a desktop's portal lists decides what we ask for; a mode it does
    // not list would make it refuse the whole request.
    void cursorMode_data()
    {
        QTest::addColumn<uint>("available");
        QTest::addColumn<int>("asked"); // 0: the option left out
        // The column is a sum of bits, 7 being 1 + 2 + 4, and the answer is a single one of them.
        // 4 wins wherever it is listed, as in 7 and 6; without it, 3 gives 1.
        QTest::newRow("GNOME, Plasma: all three") << 7u << 4;
        QTest::newRow("wlroots: hidden and embedded") << 3u << 1;
        QTest::newRow("metadata without hidden") << 6u << 4;
        // Bit 2 is not asked for even when it is the only one listed; the option is left out
        // instead.
        QTest::newRow("embedded only") << 2u << 0;
        QTest::newRow("property missing (version 1)") << 0u << 0;
    }
    void cursorMode()
    {
        QFETCH(uint, available);
        QFETCH(int, asked);
        // The function gives an optional; no choice becomes 0, which can stand for "left out"
        // because no mode has the value 0.
        QCOMPARE(int(chooseCursorMode(available).value_or(0)), asked);
    }

    // A failed start means "get a backend that can ask" only where sharing
    // stood in for a missing screenshot service; the person's own answers
    // and the other failures keep their messages.
    void sharingEnded_data()
    {
        QTest::addColumn<SharingStep>("step");
        QTest::addColumn<PortalAnswer>("answer");
        QTest::addColumn<bool>("stillPictures");
        QTest::addColumn<QString>("want");
        const auto start = SharingStep::Start;
        // This row and the next differ only in stillPictures, and the two after them only in the
        // step. Together they pin the special message to one combination: Start, Failed and no
        // still pictures.
        QTest::newRow("start failed, no still pictures")
            << start << PortalAnswer::Failed << false << screen_messages::noOneToAsk;
        QTest::newRow("start failed beside still pictures")
            << start << PortalAnswer::Failed << true << screen_messages::broken;
        QTest::newRow("session not created, no still pictures")
            << SharingStep::CreateSession << PortalAnswer::Failed << false << screen_messages::broken;
        QTest::newRow("sources not selected, no still pictures")
            << SharingStep::SelectSources << PortalAnswer::Failed << false << screen_messages::broken;
        // The last three rows keep the step and the flag of the first one, so the answer alone
        // must lead to the other message.
        QTest::newRow("the person said no") << start << PortalAnswer::Refused << false << screen_messages::refused;
        QTest::newRow("no answer") << start << PortalAnswer::TimedOut << false << screen_messages::noAnswer;
        QTest::newRow("portal gone") << start << PortalAnswer::Gone << false << screen_messages::ended;
    }
    void sharingEnded()
    {
        QFETCH(SharingStep, step);
        QFETCH(PortalAnswer, answer);
        QFETCH(bool, stillPictures);
        QFETCH(QString, want);
        QCOMPARE(QString::fromUtf8(sharingEndedMessage(step, answer, stillPictures)), want);
    }

    void tokenPath_data()
    {
        QTest::addColumn<QString>("stateHome");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("want");
        QTest::newRow("state folder given") << "/s/state" << "/h" << "/s/state/qorvinel/screencast-token";
        QTest::newRow("no state folder: under home") << "" << "/h" << "/h/.local/state/qorvinel/screencast-token";
        // "rel/state" must not be joined to the current folder; the path comes from HOME, just as
        // if no state folder had been given.
        QTest::newRow("relative state folder is ignored") << "rel/state" << "/h"
                                                         << "/h/.local/state/qorvinel/screencast-token";
        // With neither folder the path is empty, and a store with an empty path refuses to save,
        // as tokenNotSaved checks.
        QTest::newRow("nowhere to keep it") << "" << "" << "";
    }

    void tokenPath()
    {
        QFETCH(QString, stateHome);
        QFETCH(QString, home);
        QFETCH(QString, want);
        // The variables belong to the whole process, so both are put back before the comparison: a
        // failing QCOMPARE returns at once and would leave the row's values to the later slots.
        const QByteArray oldState = qgetenv("XDG_STATE_HOME"), oldHome = qgetenv("HOME");
        qputenv("XDG_STATE_HOME", stateHome.toUtf8());
        qputenv("HOME", home.toUtf8());
        const QString path = RestoreTokenStore::defaultPath();
        qputenv("XDG_STATE_HOME", oldState);
        qputenv("HOME", oldHome);
        QCOMPARE(path, want);
    }

    // Kept for the owner's eyes only, replaced whole, and gone when cleared;
    // the state folder is made on the way.
    void tokenKept()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/state/qorvinel/screencast-token";
        RestoreTokenStore store(path);
        // Neither the file nor its folders exist yet; loading then gives an empty token and not an
        // error.
        QCOMPARE(store.load(), QString());
        QVERIFY(store.save("first-token"));
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(dir.path() + "/state/qorvinel"), 0700);
        // A second store on the same path has to read the disk, so this shows that the token is
        // not merely remembered by the first object.
        QCOMPARE(RestoreTokenStore(path).load(), QString("first-token"));
        QVERIFY(store.save("second"));
        QCOMPARE(store.load(), QString("second"));
        // Two saves leave one file, under its own name.
        QCOMPARE(QDir(dir.path() + "/state/qorvinel").entryList(QDir::Files), QStringList("screencast-token"));
        store.clear();
        QCOMPARE(store.load(), QString());
        QVERIFY(!QFile::exists(path));
    }

    void tokenIgnored_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("kind"); // "file", "link" to a good token elsewhere, or "foreign" owner
        QTest::newRow("empty") << QByteArray() << 0600 << "file";
        QTest::newRow("blanks only") << QByteArray(" \n\t\n") << 0600 << "file";
        QTest::newRow("far too long") << QByteArray(10000, 'x') << 0600 << "file";
        // The length is given because the literal holds a zero byte after its first four
        // characters. Without it the array would stop there and look like a short, well-formed
        // token.
        QTest::newRow("binary") << QByteArray("4f2c\0\xff\xfe-9a", 10) << 0600 << "file";
        QTest::newRow("two words") << QByteArray("first-token second") << 0600 << "file";
        // From here on the content is a good token, so only the mode, the link or the owner can be
        // the reason for ignoring it.
        QTest::newRow("readable by others") << QByteArray("a-good-token") << 0644 << "file";
        QTest::newRow("writable by the group") << QByteArray("a-good-token") << 0620 << "file";
        QTest::newRow("a link to a token") << QByteArray("a-good-token") << 0600 << "link";
        QTest::newRow("someone else's") << QByteArray("a-good-token") << 0600 << "foreign";
    }

    // A token file that is corrupt, empty or not the person's own is
    // ignored (the desktop then asks again) and the next token replaces it.
    void tokenIgnored()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, mode);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString folder = dir.path() + "/qorvinel";
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/screencast-token";
        // In the "link" row the content goes to another file and the token's path becomes a link
        // to it; in the other rows both names are the same.
        const QString written = kind == "link" ? dir.path() + "/elsewhere" : path;
        QFile f(written);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        // Set by hand because the mode of a newly made file depends on the umask of whoever runs
        // the test.
        QVERIFY(::chmod(QFile::encodeName(written).constData(), mode_t(mode)) == 0);
        if (kind == "link")
            QVERIFY(QFile::link(written, path));
        // The chown is tried only in the "foreign" row, and where it is not permitted that row is
        // skipped. It comes after the chmod, so the file is still 0600 and differs in its owner
        // alone.
        if (kind == "foreign" && ::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0)
            QSKIP("giving the file away needs root");

        RestoreTokenStore store(path);
        QCOMPARE(store.load(), QString());
        QVERIFY(store.save("new-token"));
        QCOMPARE(store.load(), QString("new-token"));
        QCOMPARE(modeOf(path), 0600);
        // mkpath made this folder with whatever the umask allowed, so it is the save that has to
        // bring it to 0700.
        QCOMPARE(modeOf(folder), 0700);
        // Asked separately because modeOf looks through a link and would report 0600 for a link to
        // a private file too.
        QVERIFY(!QFileInfo(path).isSymLink());
        // Hidden files are listed as well, so a temporary file left behind under a dot name would
        // show up.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList("screencast-token"));
        if (kind == "link") { // the file the link pointed to is left alone
            QFile other(written);
            QVERIFY(other.open(QIODevice::ReadOnly));
            // The old content proves that the save replaced the link itself and did not write
            // through it.
            QCOMPARE(other.readAll(), content);
        }
    }

    // Where nothing can be saved, saving says so and nothing crashes: the
    // permission then lasts for the run.
    void tokenNotSaved()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/token";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // A file where the folder should be.
        QVERIFY(!RestoreTokenStore(path + "/qorvinel/screencast-token").save("t"));
        QVERIFY(!RestoreTokenStore(QString()).save("t"));
        // Someone else's folder.
        const QString foreign = dir.path() + "/foreign";
        QVERIFY(QDir().mkpath(foreign));
        if (::chown(QFile::encodeName(foreign).constData(), 65534, 65534) != 0)
            QSKIP("giving the folder away needs root");
        // A process that could give the folder away can normally write into it too, so the refusal
        // has to come from looking at the owner and not from a failed write.
        QVERIFY(!RestoreTokenStore(foreign + "/screencast-token").save("t"));
        QVERIFY(!QFile::exists(foreign + "/screencast-token"));
    }

    void backend_data()
    {
        QTest::addColumn<bool>("xConnection");
        QTest::addColumn<bool>("xGivesScreen");
        QTest::addColumn<ScreenBackend>("want");
        QTest::newRow("X server owns the screen") << true << true << ScreenBackend::X11;
        // A connection alone is not enough: with the same first flag, a refused root window turns
        // X11 into Portal.
        QTest::newRow("XWayland refuses the root window") << true << false << ScreenBackend::Portal;
        QTest::newRow("no X server") << false << false << ScreenBackend::Qt;
    }

    void backend()
    {
        QFETCH(bool, xConnection);
        QFETCH(bool, xGivesScreen);
        QFETCH(ScreenBackend, want);
        QCOMPARE(chooseScreenBackend(xConnection, xGivesScreen), want);
    }

    void trigger_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("want");
        // The key comes in as the code of the capital letter and goes out in lower case; a digit,
        // as in the next row, stays as it is.
        QTest::newRow("Alt+A") << int(Qt::AltModifier) << int('A') << "ALT+a";
        // The order of the names is fixed, CTRL before SHIFT, since the result is compared as a
        // whole string.
        QTest::newRow("Ctrl+Shift+7") << int(Qt::ControlModifier | Qt::ShiftModifier) << int('7') << "CTRL+SHIFT+7";
        QTest::newRow("Meta+Z") << int(Qt::MetaModifier) << int('Z') << "LOGO+z";
        // 0x70 lies outside 'A' to 'Z' and '0' to '9'. The whole result is then empty, without a
        // stray "ALT+".
        QTest::newRow("not a letter or digit") << int(Qt::AltModifier) << 0x70 << "";
    }

    void trigger()
    {
        QFETCH(int, modifiers);
        QFETCH(int, key);
        QFETCH(QString, want);
        QCOMPARE(portalTrigger(Qt::KeyboardModifiers(modifiers), key), want);
    }
};

// Starts the tests without a GUI application, so no display or Wayland session is needed. The
// include below brings in the moc output, which a Q_OBJECT class defined in a .cpp file needs.
QTEST_GUILESS_MAIN(SessionTest)
#include "tst_session.moc"
