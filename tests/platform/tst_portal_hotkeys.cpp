// Global shortcuts through the desktop portal, against a scripted portal
// (python3-dbusmock) on the private session bus the test runs on: where the
// portal has the application registry, our id goes to it once per connection
// and ahead of the first session; where it has none, or refuses, the
// shortcuts are bound exactly as before.
#include "platform/application_id.h"
#include "platform/wayland/hotkey.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace qorv::platform;

namespace {

const QString portalName = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalObject = QStringLiteral("/org/freedesktop/portal/desktop");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
// Generous: a loaded machine may be slow to start Python.
constexpr int startMs = 30000;
constexpr int answerMs = 10000;

struct Call {
    QString method;
    QVariantList args;
};

// The portal, a python-dbusmock process of its own for each case.
class ScriptedPortal
{
public:
    explicit ScriptedPortal(QDBusConnection bus)
        : bus_(std::move(bus))
    {
    }

    ~ScriptedPortal()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        process_.waitForFinished(startMs);
    }

    // `registry` is the template's parameter: "accept", "refuse", or empty
    // for a portal without the registry.
    bool start(const QString &registry)
    {
        const QString parameters =
            registry.isEmpty() ? QStringLiteral("{}") : QStringLiteral(R"({"registry": "%1"})").arg(registry);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.start(QStringLiteral(QORV_MOCK_PYTHON),
                       {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                        QStringLiteral(QORV_TESTS_DIR "/platform/scripted_portal.py"), QStringLiteral("-p"),
                        parameters});
        if (!process_.waitForStarted(startMs))
            return false;
        // Asked without activating anything: the bus has nothing to
        // activate, and the name is ours only once the template is loaded.
        QElapsedTimer waited;
        waited.start();
        while (!bus_.interface()->isServiceRegistered(portalName)) {
            if (process_.state() == QProcess::NotRunning || waited.elapsed() > startMs)
                return false;
            QTest::qWait(20);
        }
        return true;
    }

    QList<Call> calls() const
    {
        QDBusMessage reply = bus_.call(
            QDBusMessage::createMethodCall(portalName, portalObject, mockInterface, QStringLiteral("GetCalls")));
        QList<Call> out;
        if (reply.type() != QDBusMessage::ReplyMessage)
            return out;
        const QDBusArgument list = reply.arguments().value(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            quint64 time = 0;
            Call c;
            list.beginStructure();
            list >> time >> c.method >> c.args;
            list.endStructure();
            out << c;
        }
        list.endArray();
        return out;
    }

    // The desktop reports the key of `shortcut` in `session` pressed.
    bool activate(const QString &session, const QString &shortcut) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(portalName, portalObject, mockInterface,
                                                           QStringLiteral("EmitSignal"));
        call << QStringLiteral("org.freedesktop.portal.GlobalShortcuts") << QStringLiteral("Activated")
             << QStringLiteral("osta{sv}")
             << QVariantList{QVariant::fromValue(QDBusObjectPath(session)), shortcut, QVariant::fromValue(quint64(1)),
                             QVariantMap()};
        return bus_.call(call).type() == QDBusMessage::ReplyMessage;
    }

private:
    QDBusConnection bus_;
    QProcess process_;
};

// The X grab behind the portal: which keys it holds right now.
class RecordingGrabs final : public GlobalHotKeys
{
public:
    explicit RecordingGrabs(QSet<int> &held)
        : held_(held)
    {
    }
    int registerHotKey(QWidget *, std::function<void()>, Qt::KeyboardModifiers, int) override
    {
        held_.insert(++last_);
        return last_;
    }
    bool unregisterHotKey(QWidget *, int id) override { return held_.remove(id); }

private:
    QSet<int> &held_;
    int last_ = 0;
};

QStringList methodNames(const QList<Call> &calls)
{
    QStringList names;
    for (const Call &c : calls)
        names << c.method;
    return names;
}

QVariantMap mapOf(const QVariant &v)
{
    return v.canConvert<QDBusArgument>() ? qdbus_cast<QVariantMap>(v.value<QDBusArgument>()) : v.toMap();
}

// The id of the one shortcut a CreateSession call binds.
QString shortcutOf(const QVariantMap &options)
{
    const QDBusArgument list = options.value(QStringLiteral("shortcuts")).value<QDBusArgument>();
    QString id;
    QVariantMap properties;
    list.beginArray();
    if (!list.atEnd()) {
        list.beginStructure();
        list >> id >> properties;
        list.endStructure();
    }
    list.endArray();
    return id;
}

// What a key's press reaches: one signal per press.
class Receiver final : public QObject
{
    Q_OBJECT
public:
    void raise() { emit feedback(); }

signals:
    void feedback();
};

} // namespace

class PortalHotKeysTest : public QObject
{
    Q_OBJECT

private slots:
    void exchange_data()
    {
        QTest::addColumn<QString>("registry");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<bool>("warned");

        QTest::newRow("portal with the registry") << QStringLiteral("accept") << true << false;
        QTest::newRow("registry refusing the id") << QStringLiteral("refuse") << true << true;
        QTest::newRow("portal before the registry") << QString() << false << false;
    }

    // Two key owners on one connection, as the app and anything else of ours
    // would share the session bus: one registration between them, before
    // either session, and both keys bound and delivered whatever the
    // registry said.
    void exchange()
    {
        QFETCH(QString, registry);
        QFETCH(bool, registered);
        QFETCH(bool, warned);

        // A connection of this case's own: the portal keeps the id per
        // connection, and so do we.
        const QString name = QStringLiteral("portal-case-%1").arg(QTest::currentDataTag());
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        QVERIFY2(bus.isConnected(), "no session bus: run this test under dbus-run-session");
        auto disconnect = qScopeGuard([&] { QDBusConnection::disconnectFromBus(name); });

        ScriptedPortal portal(bus);
        QVERIFY2(portal.start(registry), "the scripted portal did not start (is python3-dbusmock installed?)");

        if (warned)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("did not take the application id.*Registered too late")));
        else
            QTest::failOnWarning(QRegularExpression(QStringLiteral("application id")));

        QWidget owner;
        Receiver first, second;
        QSignalSpy firstPressed(&first, &Receiver::feedback);
        QSignalSpy secondPressed(&second, &Receiver::feedback);
        QSet<int> grabbed;
        auto one = makePortalHotKeys(std::make_unique<RecordingGrabs>(grabbed), bus);
        auto other = makePortalHotKeys(std::make_unique<RecordingGrabs>(grabbed), bus);
        QVERIFY(one->registerHotKey(&owner, [&first] { first.raise(); }, Qt::AltModifier, 'A') != 0);
        QVERIFY(other->registerHotKey(&owner, [&second] { second.raise(); }, Qt::ControlModifier, 'B') != 0);

        // Each granted session takes over from the X grab.
        QVERIFY(!grabbed.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(grabbed.isEmpty(), answerMs);

        const QList<Call> calls = portal.calls();
        const QStringList expected = registered ? QStringList{"Register", "CreateSession", "CreateSession"}
                                                : QStringList{"CreateSession", "CreateSession"};
        QCOMPARE(methodNames(calls), expected);
        if (registered) {
            const QVariantList args = calls.front().args;
            QCOMPARE(args.value(0).toString(), applicationId);
            QVERIFY(mapOf(args.value(1)).isEmpty());
            // The id names the .desktop file the build installs.
            QVERIFY2(QFile::exists(QStringLiteral(QORV_RESOURCES_DIR "/") + applicationId + ".desktop"),
                     qPrintable(applicationId + ".desktop is not among the installed resources"));
        }

        // A press the desktop reports reaches the receiver of that key only.
        QString sender = bus.baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QVariantMap options = mapOf(calls.back().args.value(0));
        const QString session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                                    .arg(sender, options.value(QStringLiteral("session_handle_token")).toString());
        QVERIFY(portal.activate(session, shortcutOf(options)));
        QTRY_COMPARE_WITH_TIMEOUT(secondPressed.count(), 1, answerMs);
        QCOMPARE(firstPressed.count(), 0);
    }
};

QTEST_MAIN(PortalHotKeysTest)
#include "tst_portal_hotkeys.moc"
