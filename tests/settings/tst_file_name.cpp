// Names of pictures saved straight into a folder: the pattern's name at the
// time taken, numbered while the name is taken, and the default pattern
// wherever a pattern would lead out of the folder or give no name at all.
#include "settings/file_name.h"

#include <QSet>
#include <QTest>

using namespace qorv::settings;

namespace {

// Feeds patterns, suffixes and lists of occupied paths to the naming functions and compares the
// text that comes back. Nothing touches the disk: whether a path exists is answered from a set
// built out of the row. All names come from this one moment, whose month, day, hour, minute and
// second have one digit each, so a lost leading zero would show: 20240305_070809.
const QDateTime taken(QDate(2024, 3, 5), QTime(7, 8, 9));

} // namespace

class FileNameTest : public QObject
{
    Q_OBJECT

private slots:
    void nextFree_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("path");

        const QString d = QStringLiteral("/p/图片");
        QTest::newRow("free") << "Qorvinel_yyyyMMdd_HHmmss" << "png" << QStringList{} << d + "/Qorvinel_20240305_070809.png";
        // The number goes between the name and the suffix and starts at 1.
        QTest::newRow("taken once") << "Qorvinel_yyyyMMdd_HHmmss" << "png"
                                    << QStringList{d + "/Qorvinel_20240305_070809.png"}
                                    << d + "/Qorvinel_20240305_070809_1.png";
        QTest::newRow("taken twice") << "Qorvinel_yyyyMMdd_HHmmss" << "jpg"
                                     << QStringList{d + "/Qorvinel_20240305_070809.jpg",
                                                    d + "/Qorvinel_20240305_070809_1.jpg"}
                                     << d + "/Qorvinel_20240305_070809_2.jpg";
        // Paths are compared with their suffix, so a .png does not occupy the name of a .bmp.
        QTest::newRow("another suffix is no clash") << "Qorvinel_yyyyMMdd_HHmmss" << "bmp"
                                                    << QStringList{d + "/Qorvinel_20240305_070809.png"}
                                                    << d + "/Qorvinel_20240305_070809.bmp";
        QTest::newRow("literal text, Chinese") << "'截图' yyyy-MM-dd hh.mm.ss" << "png" << QStringList{}
                                               << d + "/截图 2024-03-05 07.08.09.png";
        // Without a time in the pattern the number alone keeps the names apart: shot and shot_1
        // are taken, so shot_2 is next.
        QTest::newRow("no time in it") << "'shot'" << "png" << QStringList{d + "/shot.png", d + "/shot_1.png"}
                                       << d + "/shot_2.png";
        // Each of these would leave the folder, or is no name: the default
        // pattern stands in.
        const QString fallback = d + "/Qorvinel_20240305_070809.png";
        // Formatted, this would be 2024/03/05, a file two folders further down.
        QTest::newRow("slash") << "yyyy/MM/dd" << "png" << QStringList{} << fallback;
        QTest::newRow("backslash") << "'a\\b'yyyy" << "png" << QStringList{} << fallback;
        QTest::newRow("up") << "'..'" << "png" << QStringList{} << fallback;
        // Two dots in a row are refused anywhere in the name, while the single dots of hh.mm.ss
        // above are accepted.
        QTest::newRow("dots inside") << "'a..b'" << "png" << QStringList{} << fallback;
        QTest::newRow("empty pattern") << "" << "png" << QStringList{} << fallback;
        QTest::newRow("drive") << "'C:'yyyy" << "png" << QStringList{} << fallback;
        QTest::newRow("refused by Windows") << "'a?b'" << "png" << QStringList{} << fallback;
        // The default name goes through the same numbering as any other and does not overwrite an
        // existing picture.
        QTest::newRow("fallback numbered too") << "" << "png" << QStringList{fallback}
                                               << d + "/Qorvinel_20240305_070809_1.png";
    }

    void nextFree()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, suffix);
        QFETCH(QStringList, taken);
        QFETCH(QString, path);
        const QSet<QString> existing(taken.begin(), taken.end());
        QString lastAsked;
        // The fetched list hides the constant of the same name, hence ::taken for the time.
        const QString got = nextFreePath(QStringLiteral("/p/图片"), pattern, suffix, ::taken, [&](const QString &p) {
            lastAsked = p;
            return existing.contains(p);
        });
        QCOMPARE(got, path);
        // The last path asked about must be the one returned, so the answer was found free and the
        // search stopped there.
        QCOMPARE(lastAsked, path);
    }

    void usablePattern_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");
        QTest::newRow("default") << "Qorvinel_yyyyMMdd_HHmmss" << "Qorvinel_20240305_070809";
        // The month is expected in English, whatever the language of the machine.
        QTest::newRow("month name") << "d MMMM yyyy" << "5 March 2024";
        QTest::newRow("slash") << "dd/MM" << "";
        QTest::newRow("up") << "'..'" << "";
        QTest::newRow("empty") << "" << "";
    }

    // What the settings window previews, and what makes a pattern fall back.
    void usablePattern()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, name);
        QCOMPARE(nameAt(pattern, taken), name);
        // Ties the two functions together: a pattern is usable exactly when it gives a name.
        QCOMPARE(isUsableNamePattern(pattern, taken), !name.isEmpty());
    }

    void folder()
    {
        // The Qorvinel subfolder is added only to the pictures folder; a folder set by the person
        // is used as it stands, and with neither the result is empty.
        QCOMPARE(saveFolder({}, QStringLiteral("/home/u/图片")), QStringLiteral("/home/u/图片/Qorvinel"));
        QCOMPARE(saveFolder(QStringLiteral("/data/shots"), QStringLiteral("/home/u/图片")), QStringLiteral("/data/shots"));
        QCOMPARE(saveFolder({}, {}), QString());
    }
};

QTEST_GUILESS_MAIN(FileNameTest)
#include "tst_file_name.moc"
