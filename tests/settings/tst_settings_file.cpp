// The settings file: where it is, what reading gives (defaults, the values,
// one warning for each value that cannot be used, a damaged file left
// alone), and what writing keeps (every line the program does not know, the
// owner's permissions, and the file itself when nothing changed).
#include "settings/settings_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace qorv::settings;

// Runs readSettings and writeSettings on real files in temporary folders, then compares the
// Settings they give as well as the bytes, mode and inode left on the disk. fullFile and
// fullSettings() hold the same values as text and as a struct, so a change to one needs the same
// change to the other; defaultFile is the text expected when a file is written from nothing. Most
// slots write a file with put, read it through at(path), change a value and write it back.
// Settings is declared as a metatype so that it can be a table column.
Q_DECLARE_METATYPE(Settings)

namespace qorv::settings {

// What a failed comparison prints.
char *toString(const Settings &s)
{
    // The first arg() call fills %1 to %9 and the second the lowest markers left, %10 to %12, so
    // the arguments have to stay in the order of the numbers. A setting missing here would make
    // two different Settings print alike in a failed comparison.
    const QString text = QStringLiteral("keys %1 | %2 | %3 | %4 | %5; save %6 %7 %8 %9 %10; notice %11; autostart %12")
                             .arg(keyText(s.keys.capture), keyText(s.keys.capture_last), keyText(s.keys.pin),
                                  keyText(s.keys.pick), keyText(s.keys.end_pick), boolText(s.save.ask), s.save.folder,
                                  s.save.name, s.save.format)
                             .arg(boolText(s.save.copy), boolText(s.capture.selection_notice),
                                  boolText(s.general.autostart));
    // Qt Test frees this text with delete[], so it has to be a heap copy and not a pointer into
    // the local string.
    return qstrdup(qPrintable(text));
}

} // namespace qorv::settings

namespace {

// Returns void because QVERIFY and QCOMPARE leave a function with a bare return. The file is
// closed when f goes out of scope, so the bytes are on the disk before a test reads them.
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A file that cannot be opened gives the same empty array as an empty file, so tests that care
// about the difference ask for existence separately.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// lstat() describes the path itself, not the target of a link. If it fails, the struct stays all
// zero.
struct stat statOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// For a missing path this is 0, the same as for a file without any permission; that is why a check
// for mode 0 is paired with one of the inode.
int modeOf(const QString &path)
{
    return int(statOf(path).st_mode & 07777);
}

// A location that is not portable, so writing may also tighten the folder; portableWrite builds
// its own with the flag set.
FileLocation at(const QString &path)
{
    return {path, false};
}

// Every setting away from its default.
const QByteArray fullFile = QString::fromUtf8("; written by hand\n"
                                              "[keys]\n"
                                              "capture=Ctrl+Alt+A\n"
                                              "capture_last=Ctrl+Shift+F1\n"
                                              "pin=F4\n"
                                              "pick=Ctrl+P\n"
                                              "end_pick=\n"
                                              "[save]\n"
                                              "ask=false\n"
                                              "folder=/home/用户/图片/截 图\n"
                                              "name=截图_yyyy-MM-dd_HH.mm.ss\n"
                                              "format=jpg\n"
                                              "copy=true\n"
                                              "[capture]\n"
                                              "selection_notice=false\n"
                                              "[general]\n"
                                              "autostart=true\n")
                                  .toUtf8();

Settings fullSettings()
{
    Settings s;
    s.keys.capture = QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A);
    s.keys.capture_last = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F1);
    s.keys.pin = QKeySequence(Qt::Key_F4);
    s.keys.pick = QKeySequence(Qt::CTRL | Qt::Key_P);
    // "end_pick=" in the file means no key at all. That is not the same as a missing line, which
    // gives the default Alt+A.
    s.keys.end_pick = QKeySequence();
    s.save.ask = false;
    s.save.folder = QString::fromUtf8("/home/用户/图片/截 图");
    s.save.name = QString::fromUtf8("截图_yyyy-MM-dd_HH.mm.ss");
    s.save.format = QStringLiteral("jpg");
    s.save.copy = true;
    s.capture.selection_notice = false;
    s.general.autostart = true;
    return s;
}

// The same as edited in Notepad by someone who writes INI files their own
// way: a byte order mark, CRLF, other cases, spaces, 1 and 0.
QByteArray handEdited()
{
    QByteArray b = fullFile;
    // Besides the spaces and the letter case, the order of the modifiers is turned round:
    // alt+ctrl+a must still equal Ctrl+Alt+A.
    b.replace("[keys]", "[Keys]").replace("capture=Ctrl+Alt+A", "  Capture = alt+ctrl+a  ");
    b.replace("ask=false", "ask=0").replace("copy=true", "COPY=1").replace("format=jpg", "format=JPG");
    b.replace("autostart=true", "autostart=True");
    // Comes after the replacements above, so it turns all line ends of the finished text into CRLF
    // in one go.
    b.replace("\n", "\r\n");
    return "\xEF\xBB\xBF" + b;
}

// The complete text of a new file: every key in a fixed order and an empty line between sections.
// %1 is the folder, filled in by the tests that compare with it.
const QString defaultFile = QStringLiteral("[keys]\n"
                                           "capture=F1\n"
                                           "capture_last=Shift+F1\n"
                                           "pin=F3\n"
                                           "pick=\n"
                                           "end_pick=Alt+A\n"
                                           "\n"
                                           "[save]\n"
                                           "ask=true\n"
                                           "folder=%1\n"
                                           "name=Qorvinel_yyyyMMdd_HHmmss\n"
                                           "format=png\n"
                                           "copy=false\n"
                                           "\n"
                                           "[capture]\n"
                                           "selection_notice=true\n"
                                           "\n"
                                           "[general]\n"
                                           "autostart=false\n");

// Someone who cannot read a file of mode 0: the test's own user, or nobody
// when the test runs as root, who reads everything.
class AsOtherUserIfRoot
{
public:
    // Remembers whether the process was root before changing anything. Only the effective user is
    // switched, which is what allows the destructor to switch back.
    AsOtherUserIfRoot() : root_(::geteuid() == 0)
    {
        if (root_)
            QVERIFY(::seteuid(65534) == 0);
    }
    // Gives root its rights back at the end of the scope, so that the checks after it can open and
    // replace the file again.
    ~AsOtherUserIfRoot()
    {
        if (root_)
            QVERIFY(::seteuid(0) == 0);
    }

private:
    // Must be kept from the start: after the switch geteuid() no longer says 0, and the destructor
    // could not tell that there is something to undo.
    bool root_;
};

} // namespace

class SettingsFileTest : public QObject
{
    Q_OBJECT

private slots:
    // No file: every default, nothing said, nothing made.
    void noFile()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/qorvinel/qorvinel.ini";
        const ReadResult read = readSettings(at(path));
        QCOMPARE(read.settings, Settings{});
        QVERIFY(read.warnings.isEmpty());
        QVERIFY(!read.damaged);
        // The folder was missing too, and reading must not create it.
        QVERIFY(!QFileInfo::exists(dir.path() + "/qorvinel"));
    }

    void fullRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("as written") << fullFile;
        // Both rows expect the same Settings, so every difference in spelling has to disappear
        // while reading.
        QTest::newRow("hand edited") << handEdited();
    }

    // Every value read; reading leaves the file as it was, and writing back
    // what was read changes nothing either.
    void fullRead()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.path() + "/qorvinel.ini";
        put(path, bytes);
        // 0604 is chosen to be recognisable: a file written anew would come out as 0600, so
        // finding 0604 at the end shows that the file was not replaced.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        const struct stat before = statOf(path);

        const ReadResult read = readSettings(at(path));
        QCOMPARE(read.warnings, QStringList{});
        QVERIFY(!read.damaged);
        QCOMPARE(read.settings, fullSettings());

        QString why;
        // Values are compared by their meaning and not by their text. In the hand-edited row
        // "ask=0" already says false, so it must not be turned into "ask=false".
        QVERIFY2(writeSettings(at(path), read.settings, &why), qPrintable(why));
        QCOMPARE(contents(path), bytes);
        // A file replaced by a new one under the same name would have another inode, even with
        // equal bytes.
        QCOMPARE(statOf(path).st_ino, before.st_ino);
        QCOMPARE(modeOf(path), 0604);
    }

    void badValue_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown key") << "keys" << "capture" << "Ctrl+Foo";
        // Spaces around the whole value are accepted, as handEdited shows, but not inside the key.
        QTest::newRow("spaced") << "keys" << "capture" << "Ctrl + A";
        // A QKeySequence can hold several key presses in a row; a setting takes one.
        QTest::newRow("two in a row") << "keys" << "pin" << "Ctrl+K, Ctrl+C";
        QTest::newRow("modifier alone") << "keys" << "capture" << "Ctrl";
        QTest::newRow("two modifiers") << "keys" << "pick" << "Ctrl+Alt";
        QTest::newRow("F99") << "keys" << "capture_last" << "Shift+F99";
        // Accepted are true, false, 1 and 0, in any letter case; "yes", "on", "2" and an empty
        // text are not.
        QTest::newRow("yes") << "save" << "ask" << "yes";
        QTest::newRow("empty boolean") << "save" << "copy" << "";
        QTest::newRow("gif") << "save" << "format" << "gif";
        QTest::newRow("relative folder") << "save" << "folder" << "Pictures/shots";
        QTest::newRow("name with a slash") << "save" << "name" << "yyyy/MM/dd";
        QTest::newRow("name going up") << "save" << "name" << "'..'yyyy";
        // An empty name is an error, although an empty folder or an empty key is a valid value.
        QTest::newRow("empty name") << "save" << "name" << "";
        QTest::newRow("2") << "capture" << "selection_notice" << "2";
        QTest::newRow("on") << "general" << "autostart" << "on";
    }

    // The default in its place and one line that names the key and the text;
    // the other settings as the file says.
    void badValue()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.path() + "/qorvinel.ini";
        // For a row of the keys section this gives two [keys] headings, for example
        // capture=Ctrl+Foo under the first and end_pick=F9 under the second. Both have to be read,
        // and F9 differs from the default, so it shows that reading goes on after the bad value.
        put(path, QStringLiteral("[%1]\n%2=%3\n[keys]\nend_pick=F9\n").arg(section, key, text).toUtf8());

        const ReadResult read = readSettings(at(path));
        QVERIFY(!read.damaged);
        QCOMPARE(read.warnings.size(), 1);
        // Only the start of the line is compared, such as keys/capture: "Ctrl+Foo" and a space;
        // the reason after it differs from key to key.
        const QString expected = QStringLiteral("%1/%2: \"%3\" ").arg(section, key, text);
        QVERIFY2(read.warnings[0].startsWith(expected), qPrintable(read.warnings[0]));
        Settings settings;
        // Apart from F9 everything must be the default, including the key with the bad text.
        settings.keys.end_pick = QKeySequence(Qt::Key_F9);
        QCOMPARE(read.settings, settings);
    }

    // What reaches standard error, whole.
    void warningLine()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/qorvinel.ini";
        put(path, "[keys]\ncapture=Ctrl+Foo\n");
        // Static so that the lambda can use it without a capture; with a capture it would not
        // convert to the plain function pointer that qInstallMessageHandler takes. Being static,
        // it is cleared before use.
        static QStringList printed;
        printed.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
                // Formatting the message adds the logging category, which is where
                // "qorvinel.settings: " in the expected text comes from.
                printed << qFormatLogMessage(type, context, message);
            });
        reportWarnings(readSettings(at(path)).warnings);
        // Put back before the comparison, because a failing QCOMPARE returns at once and the
        // lambda would stay installed, swallowing later messages.
        qInstallMessageHandler(previous);
        QCOMPARE(printed, QStringList{"qorvinel.settings: keys/capture: \"Ctrl+Foo\" is not one key with its "
                                      "modifiers (as Ctrl+Alt+A; empty for none); the default \"F1\" is used"});
    }

    // A line that is no part of an INI file is named and kept; the rest is
    // read.
    void strayLine()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/qorvinel.ini";
        put(path, "[keys]\ncapture F2\npin=F4\n");
        const ReadResult read = readSettings(at(path));
        // Lines are counted from 1, so the line after the heading is number 2.
        QCOMPARE(read.warnings, QStringList{path + ":2: \"capture F2\" is no section, key or comment; it is ignored"});
        QCOMPARE(read.settings.keys.pin, QKeySequence(Qt::Key_F4));
        // Without a "=" the stray line gives no value, so capture falls back to F1 and not to the
        // F2 written there.
        QCOMPARE(read.settings.keys.capture, QKeySequence(Qt::Key_F1));

        Settings changed = read.settings;
        changed.save.copy = true;
        QString why;
        QVERIFY2(writeSettings(at(path), changed, &why), qPrintable(why));
        // The stray line stays where it was, and because it does not count as the key capture, a
        // proper capture=F1 is added after the last key of the section.
        QVERIFY(contents(path).startsWith("[keys]\ncapture F2\npin=F4\ncapture=F1\n"));
    }

    void damaged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("problem");
        // The length is given because of the zero bytes: 6 bytes before the heading, 7 for the
        // heading line and 11 for the key make 24. The readable lines at the end must not be used
        // either.
        QTest::newRow("binary") << QByteArray("PK\x03\x04\0\0[keys]\ncapture=F2\n", 24) << 0644 << "binary data";
        QTest::newRow("not UTF-8") << QByteArray("[save]\nfolder=/home/\xe9t\xe9\n") << 0644 << "not UTF-8";
        // 2 << 20 is 2,097,152 bytes, twice the limit named in the message. Semicolons alone would
        // be one long comment, so only the size can be the reason.
        QTest::newRow("too large") << QByteArray(2 << 20, ';') << 0644 << "larger than 1 MiB";
        QTest::newRow("unreadable") << QByteArray("[keys]\ncapture=F2\n") << 0 << "cannot be read";
    }

    // The defaults and one notice that names the file; the file stays as it
    // was, until a change replaces it with a whole new one.
    void damaged()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, mode);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        // Others may pass through, so that nobody finds the file unreadable
        // rather than missing.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0711) == 0);
        const QString path = dir.path() + "/qorvinel.ini";
        put(path, bytes);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
        const struct stat before = statOf(path);

        // Declared outside the block, so that the result outlives the time spent as another user.
        ReadResult read;
        {
            AsOtherUserIfRoot reader;
            read = readSettings(at(path));
        }
        QVERIFY(read.damaged);
        // All defaults, even where the bytes contain capture=F2: a damaged file is not used in
        // part.
        QCOMPARE(read.settings, Settings{});
        QCOMPARE(read.warnings.size(), 1);
        QVERIFY2(read.warnings[0].startsWith(path) && read.warnings[0].contains(problem), qPrintable(read.warnings[0]));
        // The same inode shows that reading neither moved the file away nor put another in its
        // place.
        QCOMPARE(statOf(path).st_ino, before.st_ino);
        QCOMPARE(modeOf(path), mode);
        QCOMPARE(contents(path), bytes);

        Settings changed;
        changed.save.folder = QStringLiteral("/srv/shots");
        QString why;
        QVERIFY2(writeSettings(at(path), changed, &why), qPrintable(why));
        // Nothing of the old bytes is carried over, unlike with a file that could be read; the
        // text is that of a new file with the one changed folder.
        QCOMPARE(QString::fromUtf8(contents(path)), defaultFile.arg("/srv/shots"));
        QCOMPARE(readSettings(at(path)).settings, changed);
    }

    // Only the keys whose value changed, or that the file lacks, are
    // rewritten or added, in their sections; comments, unknown keys and
    // sections, spacing and the order stay.
    void writeKeepsTheRest()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/qorvinel.ini";
        // Holds one of each thing that must survive: a key before any section, an unknown key, an
        // unknown section, spaces around "=", a semicolon inside a value and a key given twice.
        put(path, "# my settings\n"
                  "top=1\n"
                  "\n"
                  "[keys]\n"
                  "; a key of a later version\n"
                  "record=F5\n"
                  "capture = F2\n"
                  "pin=F3\n"
                  "\n"
                  "[future]\n"
                  "x = y ; not a comment\n"
                  "[save]\n"
                  "format=png\n"
                  "folder=C:\\Users\\me\\Pictures\n"
                  "format=bmp\n");
        const ReadResult read = readSettings(at(path));
        QCOMPARE(read.warnings, QStringList{"save/folder: \"C:\\Users\\me\\Pictures\" is not an absolute path (empty "
                                            "for Qorvinel in the pictures folder); the default \"\" is used"});
        // Of two lines with the same key the last one counts, so bmp wins over png.
        QCOMPARE(read.settings.save.format, QStringLiteral("bmp"));

        Settings changed = read.settings;
        changed.keys.capture = QKeySequence(Qt::Key_F6);
        QString why;
        QVERIFY2(writeSettings(at(path), changed, &why), qPrintable(why));
        // "capture = F6" keeps its spaces, and "folder=" replaces the path that could not be used,
        // because the default now differs from the text in the file. Missing keys go to the end of
        // their section, ahead of the empty line that closes it, and missing sections go to the
        // end of the file. The first format line stays at png, since the last one already says
        // bmp.
        QCOMPARE(QString::fromUtf8(contents(path)),
                 QStringLiteral("# my settings\n"
                                "top=1\n"
                                "\n"
                                "[keys]\n"
                                "; a key of a later version\n"
                                "record=F5\n"
                                "capture = F6\n"
                                "pin=F3\n"
                                "capture_last=Shift+F1\n"
                                "pick=\n"
                                "end_pick=Alt+A\n"
                                "\n"
                                "[future]\n"
                                "x = y ; not a comment\n"
                                "[save]\n"
                                "format=png\n"
                                "folder=\n"
                                "format=bmp\n"
                                "ask=true\n"
                                "name=Qorvinel_yyyyMMdd_HHmmss\n"
                                "copy=false\n"
                                "\n"
                                "[capture]\n"
                                "selection_notice=true\n"
                                "\n"
                                "[general]\n"
                                "autostart=false\n"));
    }

    void roundTrip_data()
    {
        QTest::addColumn<Settings>("settings");
        QTest::newRow("defaults") << Settings{};
        QTest::newRow("every value changed") << fullSettings();
        Settings odd;
        // No key where the default is F1: this has to be written as an empty value, because
        // leaving the line out would bring F1 back.
        odd.keys.capture = QKeySequence();
        odd.keys.pin = QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_S);
        // A comma also separates the presses of a longer sequence, as in "Ctrl+K, Ctrl+C"; here it
        // is the key itself.
        odd.keys.end_pick = QKeySequence(Qt::CTRL | Qt::Key_Comma);
        // Inside a value, ";" and "#" must not start a comment, nor "[x]" a section.
        odd.save.folder = QString::fromUtf8("/媒体/共享 盘/;#=[x]");
        // The "=" inside the name means that a line may only be split at its first one.
        odd.save.name = QString::fromUtf8("a;b#c='截图'_yyyy");
        odd.save.format = QStringLiteral("bmp");
        QTest::newRow("characters INI files often treat apart") << odd;
    }

    void roundTrip()
    {
        QFETCH(Settings, settings);
        QTemporaryDir dir;
        // The folder does not exist yet, so writing has to make it.
        const QString path = dir.path() + "/qorvinel/qorvinel.ini";
        QString why;
        QVERIFY2(writeSettings(at(path), settings, &why), qPrintable(why));
        const ReadResult read = readSettings(at(path));
        QCOMPARE(read.warnings, QStringList{});
        QCOMPARE(read.settings, settings);
    }

    // The new file holds every setting, and only its owner can read it.
    void newFile()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/config/qorvinel";
        const QString path = folder + "/qorvinel.ini";
        Settings changed;
        changed.save.folder = QString::fromUtf8("/home/用户/截图");
        QString why;
        QVERIFY2(writeSettings(at(path), changed, &why), qPrintable(why));
        QCOMPARE(QString::fromUtf8(contents(path)), defaultFile.arg(changed.save.folder));
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(folder), 0700);
        // Hidden files are listed too, so a temporary file left beside the new one would be
        // noticed.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"qorvinel.ini"});
    }

    // A folder and a file others could read, from before or from an editor,
    // are closed by the next write.
    void closedOnWrite()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/qorvinel";
        const QString path = folder + "/qorvinel.ini";
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        put(path, "[save]\ncopy=false\n");
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        Settings changed;
        // The value has to differ from the file: as fullRead shows, a write that changes nothing
        // leaves the mode alone.
        changed.save.copy = true;
        QString why;
        QVERIFY2(writeSettings(at(path), changed, &why), qPrintable(why));
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(folder), 0700);
    }

    // A setting the program could not read back is refused, and nothing is
    // written.
    void unusableNotWritten_data()
    {
        QTest::addColumn<Settings>("settings");
        Settings s;
        s.save.name = QStringLiteral("a/b");
        QTest::newRow("name") << s;
        // The row has taken its own copy, so s can be reset, which keeps every row at exactly one
        // unusable value.
        s = {};
        s.keys.pin = QKeySequence(Qt::Key_F1, Qt::Key_F2);
        QTest::newRow("two keys") << s;
        s = {};
        // Spaces around a value are dropped when reading, so this folder would come back as
        // "/srv/shots", a different one.
        s.save.folder = QStringLiteral("/srv/shots ");
        QTest::newRow("space at the end") << s;
        s = {};
        s.save.format = QStringLiteral("gif");
        QTest::newRow("format") << s;
    }

    void unusableNotWritten()
    {
        QFETCH(Settings, settings);
        QTemporaryDir dir;
        const QString path = dir.path() + "/qorvinel.ini";
        QString why;
        QVERIFY(!writeSettings(at(path), settings, &why));
        QVERIFY(!why.isEmpty());
        // The settings are checked before the file is made; not even an empty one is left behind.
        QVERIFY(!QFileInfo::exists(path));
    }

    void location_data()
    {
        QTest::addColumn<bool>("beside");
        QTest::addColumn<bool>("configFolder");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("portable");
        QTest::newRow("config folder") << false << true << "config/qorvinel.ini" << false;
        QTest::newRow("beside the program") << true << true << "program/qorvinel.ini" << true;
        QTest::newRow("beside, no config folder") << true << false << "program/qorvinel.ini" << true;
        // With no config folder and no file beside the program the path is empty, which also means
        // not portable.
        QTest::newRow("nowhere") << false << false << "" << false;
    }

    // The file beside the program wins whenever it is there.
    void location()
    {
        QFETCH(bool, beside);
        QFETCH(bool, configFolder);
        QFETCH(QString, path);
        QFETCH(bool, portable);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("program"));
        QVERIFY(QDir(dir.path()).mkpath("config"));
        // This file is there in every row. So it must lose to the one beside the program, and it
        // must not be found when no config folder is passed.
        put(dir.path() + "/config/qorvinel.ini", "");
        if (beside)
            put(dir.path() + "/program/qorvinel.ini", "");
        // An empty string stands for "no config folder". Existence is asked through the function
        // passed last, here with a real look at the disk.
        const FileLocation location = locateSettingsFile(configFolder ? dir.path() + "/config" : QString(),
                                                         dir.path() + "/program",
                                                         [](const QString &p) { return QFileInfo(p).isFile(); });
        // The "nowhere" row expects a truly empty path, not the temporary folder with a slash
        // after it.
        QCOMPARE(location.path, path.isEmpty() ? QString() : dir.path() + "/" + path);
        QCOMPARE(location.portable, portable);
    }

    // The program's folder is not closed to others by writing the portable
    // file; the file itself is the owner's.
    void portableWrite()
    {
        QTemporaryDir dir;
        // Starts from a folder open to others, the state that closedOnWrite expects to become
        // 0700; here the portable flag has to prevent that.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString path = dir.path() + "/qorvinel.ini";
        put(path, "");
        Settings changed;
        changed.save.ask = false;
        QString why;
        // The flag is passed by hand, since at() always gives false.
        QVERIFY2(writeSettings({path, true}, changed, &why), qPrintable(why));
        QCOMPARE(modeOf(dir.path()), 0755);
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(readSettings({path, true}).settings, changed);
    }
};

// A core application is enough, as QKeySequence is used here only as a value and no window is
// opened.
QTEST_GUILESS_MAIN(SettingsFileTest)
#include "tst_settings_file.moc"
