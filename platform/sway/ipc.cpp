// sway's IPC: a Unix socket speaking i3's framing ("i3-ipc", payload length
// and message type as native 32-bit integers, then the payload), JSON
// answers.
#include "platform/sway/ipc.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>

#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace qorv::platform::sway {
namespace {

constexpr char magic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr uint32_t runCommand = 0;
constexpr uint32_t getTree = 4;
// sway answers within milliseconds; a hung one must not hang the picker.
constexpr int answerMs = 500;

QByteArray socketPath() { return qgetenv("SWAYSOCK"); }

bool sendAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool receiveAll(int fd, char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// One request on a connection of its own; the answer's payload, or nothing.
std::optional<QByteArray> ask(uint32_t type, const QByteArray &payload)
{
    const QByteArray path = socketPath();
    sockaddr_un addr{};
    if (path.isEmpty() || size_t(path.size()) >= sizeof addr.sun_path)
        return std::nullopt;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    const timeval timeout{0, answerMs * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    std::optional<QByteArray> answer;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0) {
        char header[sizeof magic + 8];
        const uint32_t length = uint32_t(payload.size());
        std::memcpy(header, magic, sizeof magic);
        std::memcpy(header + sizeof magic, &length, 4);
        std::memcpy(header + sizeof magic + 4, &type, 4);
        char reply[sizeof header];
        uint32_t replyLength = 0;
        if (sendAll(fd, header, sizeof header) && sendAll(fd, payload.constData(), size_t(payload.size()))
            && receiveAll(fd, reply, sizeof reply) && std::memcmp(reply, magic, sizeof magic) == 0) {
            std::memcpy(&replyLength, reply + sizeof magic, 4);
            QByteArray body(qsizetype(replyLength), Qt::Uninitialized);
            if (receiveAll(fd, body.data(), replyLength))
                answer = std::move(body);
        }
    }
    ::close(fd);
    return answer;
}

// The first node, depth first, for which `match` holds; empty if none.
template <typename Match>
QJsonObject findNode(const QJsonObject &node, Match match)
{
    if (match(node))
        return node;
    for (const char *children : {"nodes", "floating_nodes"}) {
        const QJsonArray list = node.value(QLatin1String(children)).toArray();
        for (const QJsonValue &child : list) {
            QJsonObject found = findNode(child.toObject(), match);
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

std::optional<QJsonObject> tree()
{
    const std::optional<QByteArray> answer = ask(getTree, {});
    if (!answer)
        return std::nullopt;
    return QJsonDocument::fromJson(*answer).object();
}

QRect rectOf(const QJsonObject &node, const char *name)
{
    const QJsonObject r = node.value(QLatin1String(name)).toObject();
    return QRect(r.value(QStringLiteral("x")).toInt(), r.value(QStringLiteral("y")).toInt(),
                 r.value(QStringLiteral("width")).toInt(), r.value(QStringLiteral("height")).toInt());
}

// Runs a command on the X window `window`; whether sway carried it out.
bool commandOn(uint32_t window, const QString &command)
{
    const std::optional<QByteArray> answer = ask(runCommand, QStringLiteral("[id=%1] %2").arg(window).arg(command).toUtf8());
    if (!answer)
        return false;
    const QJsonArray results = QJsonDocument::fromJson(*answer).array();
    return !results.isEmpty() && results.first().toObject().value(QStringLiteral("success")).toBool();
}

} // namespace

bool running() { return !socketPath().isEmpty(); }

// sway's record of the X window `window`; empty when it has none.
QJsonObject nodeOf(uint32_t window)
{
    const std::optional<QJsonObject> root = tree();
    if (!root)
        return {};
    return findNode(*root, [window](const QJsonObject &n) {
        return n.value(QStringLiteral("window")).toInteger(-1) == qint64(window);
    });
}

std::optional<QMargins> frameOf(uint32_t window)
{
    const QJsonObject node = nodeOf(window);
    if (node.isEmpty())
        return std::nullopt;
    // `rect` is the container without its title bar, in screen coordinates;
    // `window_rect` our window inside it; `deco_rect` the title bar above.
    const QRect box = rectOf(node, "rect"), client = rectOf(node, "window_rect");
    const int title = rectOf(node, "deco_rect").height();
    return QMargins(client.x(), client.y() + title, box.width() - client.right() - 1,
                    box.height() - client.bottom() - 1);
}

bool moveFrame(uint32_t window, QPoint topLeft)
{
    return commandOn(window, QStringLiteral("move absolute position %1 %2").arg(topLeft.x()).arg(topLeft.y()));
}

bool fullScreen(uint32_t window, bool everywhere)
{
    return commandOn(window, everywhere ? QStringLiteral("fullscreen enable global") : QStringLiteral("fullscreen enable"));
}

bool isFullScreen(uint32_t window, bool everywhere)
{
    // fullscreen_mode: 0 none, 1 its monitor, 2 every monitor
    return nodeOf(window).value(QStringLiteral("fullscreen_mode")).toInt() == (everywhere ? 2 : 1);
}

bool focus(uint32_t window)
{
    return commandOn(window, QStringLiteral("focus"));
}

bool isFocused(uint32_t window)
{
    return nodeOf(window).value(QStringLiteral("focused")).toBool();
}

} // namespace qorv::platform::sway
