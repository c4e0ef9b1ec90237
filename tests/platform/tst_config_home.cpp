// Where settings live, from what the environment answers, for either system.
#include "platform/config_home.h"

#include <QTest>

using namespace qorv::platform;

// The environment is passed in as a value, so the rules of both systems are tested on whichever
// one runs this.
class ConfigHomeTest : public QObject
{
    Q_OBJECT

private slots:
    void folders_data()
    {
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("xdg");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("appData");
        QTest::addColumn<QString>("configHome");
        QTest::addColumn<QString>("programFolder");
        QTest::newRow("XDG_CONFIG_HOME") << false << "/x/cfg" << "/home/u" << "" << "/x/cfg" << "/x/cfg/qorvinel";
        QTest::newRow("XDG_CONFIG_HOME unset") << false << "" << "/home/u" << "" << "/home/u/.config"
                                               << "/home/u/.config/qorvinel";
        // A relative path is ignored, not resolved: "cfg" gives way to .config under the home
        // folder.
        QTest::newRow("XDG_CONFIG_HOME relative") << false << "cfg" << "/home/u" << "" << "/home/u/.config"
                                                  << "/home/u/.config/qorvinel";
        QTest::newRow("trailing slash") << false << "/x/cfg/" << "" << "" << "/x/cfg" << "/x/cfg/qorvinel";
        QTest::newRow("no HOME either") << false << "" << "" << "" << "" << "";
        // On Windows XDG_CONFIG_HOME has no say even when set. Backslashes come back as forward
        // slashes, and the program's folder has a capital letter there.
        QTest::newRow("APPDATA") << true << "/x/cfg" << "" << "C:\\Users\\李\\AppData\\Roaming"
                                 << "C:/Users/李/AppData/Roaming" << "C:/Users/李/AppData/Roaming/Qorvinel";
        QTest::newRow("APPDATA unset") << true << "/x/cfg" << "/home/u" << "" << "" << "";
    }

    void folders()
    {
        QFETCH(bool, windows);
        QFETCH(QString, xdg);
        QFETCH(QString, home);
        QFETCH(QString, appData);
        QFETCH(QString, configHome);
        QFETCH(QString, programFolder);
        // The values go in by position and three of them are strings, so a swapped pair would
        // still compile.
        const ConfigEnvironment environment{windows, xdg, home, appData};
        // The name is qualified because the fetched local variable configHome hides the function.
        QCOMPARE(qorv::platform::configHome(environment), configHome);
        QCOMPARE(programConfigFolder(environment), programFolder);
    }
};

QTEST_GUILESS_MAIN(ConfigHomeTest)
#include "tst_config_home.moc"
