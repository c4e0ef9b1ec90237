// Global hot keys on a Wayland desktop: the desktop portal's global shortcuts
// where the desktop offers them; until it confirms, and where it does not, the
// X grab, which there sees the key only while one of our windows has focus.
#include "platform/wayland/hotkey.h"

#include "platform/application_id.h"
#include "platform/wayland/portal_registry.h"
#include "platform/wayland/portal_request.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMap>
#include <QPointer>
#include <QWidget>

namespace qorv::platform {

struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument &operator<<(QDBusArgument &arg, const PortalShortcut &s)
{
    arg.beginStructure();
    arg << s.id << s.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, PortalShortcut &s)
{
    arg.beginStructure();
    arg >> s.id >> s.properties;
    arg.endStructure();
    return arg;
}

} // namespace qorv::platform

Q_DECLARE_METATYPE(qorv::platform::PortalShortcut)

namespace qorv::platform {
namespace {

// Silent unless asked for (QT_LOGGING_RULES="qorvinel.hotkey.debug=true").
Q_LOGGING_CATEGORY(lcHotKey, "qorvinel.hotkey", QtWarningMsg)

const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// A held key repeats its activation; presses closer together than this with
// no release reported in between count as one.
constexpr qint64 repeatWithinMs = 1000;

struct Key {
    QPointer<QWidget> owner;
    std::function<void()> pressed;
    QString shortcut;
    QString session;
    QPointer<PortalRequest> pending;
    int fallbackId = 0; // the X grab, while the portal has not taken over
    bool down = false;
    QElapsedTimer lastActivated;
};

class PortalHotKeys final : public QObject, public GlobalHotKeys
{
    Q_OBJECT
public:
    PortalHotKeys(std::unique_ptr<GlobalHotKeys> fallback, QDBusConnection bus)
        : fallback_(std::move(fallback))
        , bus_(std::move(bus))
    {
        // Ahead of every other call of ours to the portal on this
        // connection: a desktop that wants an application id for its
        // shortcuts takes it only before any other portal call.
        registerWithPortal(bus_, applicationId, lcHotKey(), this, [] {});
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        // Taken as whole messages: a slot with the signal's own argument
        // types was not accepted for these signals.
        bus_.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
                     SLOT(onActivated(QDBusMessage)));
        bus_.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Deactivated"), this,
                     SLOT(onDeactivated(QDBusMessage)));
    }

    ~PortalHotKeys() override
    {
        for (auto it = keys_.begin(); it != keys_.end(); ++it)
            closeSession(it.value());
    }

    int registerHotKey(QWidget *owner, std::function<void()> pressed, Qt::KeyboardModifiers modifiers,
                       int keyCode) override
    {
        const QString trigger = portalTrigger(modifiers, keyCode);
        if (trigger.isEmpty())
            return 0;
        const int id = nextId_++;
        Key &k = keys_[id];
        k.owner = owner;
        k.pressed = pressed;
        k.shortcut = QStringLiteral("qorvinel-%1").arg(id);
        k.fallbackId = fallback_->registerHotKey(owner, std::move(pressed), modifiers, keyCode);
        // The session waits for the portal's answer on the id; whatever the
        // answer, the shortcuts go on: a desktop that needs no id binds them.
        registerWithPortal(bus_, applicationId, lcHotKey(), this, [this, id, trigger] { createSession(id, trigger); });
        return id;
    }

    bool unregisterHotKey(QWidget *owner, int id) override
    {
        auto it = keys_.find(id);
        if (it == keys_.end() || it->owner != owner)
            return false;
        closeSession(it.value());
        keys_.erase(it);
        return true;
    }

private slots:
    void onActivated(const QDBusMessage &signal)
    {
        const auto [session, shortcut] = sessionAndShortcut(signal);
        qCDebug(lcHotKey) << "activated" << session << shortcut;
        for (Key &k : keys_) {
            if (k.session != session || k.shortcut != shortcut)
                continue;
            const bool repeat = k.down && k.lastActivated.isValid() && k.lastActivated.elapsed() < repeatWithinMs;
            k.down = true;
            k.lastActivated.start();
            if (!repeat && k.pressed)
                k.pressed();
        }
    }

    void onDeactivated(const QDBusMessage &signal)
    {
        const auto [session, shortcut] = sessionAndShortcut(signal);
        for (Key &k : keys_)
            if (k.session == session && k.shortcut == shortcut)
                k.down = false;
    }

private:
    void createSession(int id, const QString &trigger)
    {
        auto found = keys_.find(id);
        if (found == keys_.end())
            return; // released while the portal was answering on the id
        // The shortcuts go with the session itself: binding them afterwards
        // was answered with an empty list by one desktop.
        const QString token = portalToken();
        QVariantMap properties{{QStringLiteral("description"), QString::fromUtf8("结束取色")},
                               {QStringLiteral("preferred_trigger"), trigger}};
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface,
                                                           QStringLiteral("CreateSession"));
        call << QVariantMap{{QStringLiteral("session_handle_token"), token},
                            {QStringLiteral("shortcuts"),
                             QVariant::fromValue(QList<PortalShortcut>{{found->shortcut, properties}})}};
        // Binding may ask the person (a desktop may show a dialog).
        found->pending = PortalRequest::send(
            bus_, call, 180000,
            [this, id](PortalAnswer answer, const QVariantMap &results) {
                auto it = keys_.find(id);
                if (it == keys_.end())
                    return;
                const QString session = results.value(QStringLiteral("session_handle")).toString();
                qCDebug(lcHotKey) << "global shortcuts session:" << int(answer) << results;
                if (answer == PortalAnswer::Refused ||
                    (answer == PortalAnswer::Granted && session.isEmpty()) ||
                    (answer != PortalAnswer::Granted && !it->fallbackId)) {
                    // The desktop said no (or gave nothing), or nothing at all
                    // is left of the key: the X grab alone, if it was had,
                    // sees the key only while one of our windows has focus.
                    reportRefused(id);
                    return;
                }
                if (answer != PortalAnswer::Granted)
                    return; // no such service here: the X grab stays, as documented
                it->session = session;
                if (it->fallbackId) {
                    fallback_->unregisterHotKey(it->owner, it->fallbackId);
                    it->fallbackId = 0;
                }
            },
            this);
    }

    // The session object and the shortcut id: the first two arguments.
    static std::pair<QString, QString> sessionAndShortcut(const QDBusMessage &signal)
    {
        const QList<QVariant> args = signal.arguments();
        if (args.size() < 2)
            return {};
        return {args[0].value<QDBusObjectPath>().path(), args[1].toString()};
    }

    void closeSession(Key &k)
    {
        if (k.pending)
            k.pending->cancel();
        if (!k.session.isEmpty())
            bus_.asyncCall(QDBusMessage::createMethodCall(portalService, k.session,
                                                          QStringLiteral("org.freedesktop.portal.Session"),
                                                          QStringLiteral("Close")),
                           portalCallTimeoutMs);
        if (k.fallbackId)
            fallback_->unregisterHotKey(k.owner, k.fallbackId);
        k.session.clear();
        k.fallbackId = 0;
    }

    std::unique_ptr<GlobalHotKeys> fallback_;
    QDBusConnection bus_;
    QMap<int, Key> keys_;
    int nextId_ = 1;
};

} // namespace

QString portalTrigger(Qt::KeyboardModifiers modifiers, int keyCode)
{
    QString key;
    if (keyCode >= 'A' && keyCode <= 'Z')
        key = QChar(keyCode - 'A' + 'a');
    else if (keyCode >= '0' && keyCode <= '9')
        key = QChar(keyCode);
    else
        return {};
    QStringList parts;
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("CTRL");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("ALT");
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("SHIFT");
    if (modifiers & Qt::MetaModifier)
        parts << QStringLiteral("LOGO");
    parts << key;
    return parts.join(QLatin1Char('+'));
}

std::unique_ptr<GlobalHotKeys> makePortalHotKeys(std::unique_ptr<GlobalHotKeys> fallback, QDBusConnection bus)
{
    return std::make_unique<PortalHotKeys>(std::move(fallback), std::move(bus));
}

} // namespace qorv::platform

#include "hotkey.moc"
