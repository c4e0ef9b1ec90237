// Linux: a desktop entry in $XDG_CONFIG_HOME/autostart, which the desktops
// that follow freedesktop.org's Desktop Application Autostart rules start at
// login. Its file name is
// the program's own, so "off" removes exactly the file "on" wrote (or an
// edited copy of it under the same name, which the desktop would still
// start).
#include "platform/autostart.h"

#include "platform/application_id.h"
#include "platform/config_home.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace qorv::platform {
namespace {

// A desktop entry's Exec is a command line in its own quoting, inside a
// string value with escapes of its own: the program's path as one quoted
// argument in which " ` $ and \ are escaped, a % doubled (it would start a
// field code), and then every backslash escaped again as the value's.
QString execValue(const QString &programPath)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : programPath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    QString value;
    for (const QChar c : quoted) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'\n')
            value += QStringLiteral("\\n");
        else if (c == u'\t')
            value += QStringLiteral("\\t");
        else if (c == u'\r')
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

QByteArray desktopEntry(const QString &programPath)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Qorvinel\n"
                          "Exec=%1\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execValue(programPath))
        .toUtf8();
}

// An entry switched off in the desktop's own settings stays in place with
// one of these keys: it is there, but nothing starts.
bool switchedOff(const QByteArray &entry)
{
    bool inMainGroup = false;
    for (const QByteArray &raw : entry.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('['))
            inMainGroup = line == "[Desktop Entry]";
        else if (inMainGroup && (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false"))
            return true;
    }
    return false;
}

class DesktopEntryAutostart final : public Autostart
{
public:
    DesktopEntryAutostart()
    {
        const QString home = configHome(currentConfigEnvironment());
        if (!home.isEmpty()) {
            folder_ = home + QStringLiteral("/autostart");
            file_ = folder_ + QLatin1Char('/') + applicationId + QStringLiteral(".desktop");
        }
    }

    bool isOn() const override
    {
        QFile entry(file_);
        if (file_.isEmpty() || !entry.exists())
            return false;
        // One that cannot be read is there all the same; "off" removes it.
        if (!entry.open(QIODevice::ReadOnly))
            return true;
        return !switchedOff(entry.read(64 * 1024));
    }

    bool turnOn(const QString &programPath, QString *why) override
    {
        if (file_.isEmpty()) {
            *why = QStringLiteral("没有可用的设置文件夹（XDG_CONFIG_HOME 与 HOME 都没有设定）");
            return false;
        }
        if (programPath.isEmpty()) {
            *why = QStringLiteral("不知道程序自己的路径");
            return false;
        }
        if (!QDir().mkpath(folder_)) {
            *why = QStringLiteral("无法建立文件夹 %1").arg(folder_);
            return false;
        }
        QSaveFile entry(file_);
        const QByteArray bytes = desktopEntry(programPath);
        if (!entry.open(QIODevice::WriteOnly) || entry.write(bytes) != bytes.size() || !entry.commit()) {
            *why = QStringLiteral("无法写入 %1：%2").arg(file_, entry.errorString());
            return false;
        }
        return true;
    }

    bool turnOff(QString *why) override
    {
        if (file_.isEmpty())
            return true;
        if (::unlink(QFile::encodeName(file_).constData()) == 0 || errno == ENOENT)
            return true;
        *why = QStringLiteral("无法删除 %1：%2").arg(file_, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }

private:
    QString folder_;
    QString file_;
};

} // namespace

std::unique_ptr<Autostart> makeAutostart()
{
    return std::make_unique<DesktopEntryAutostart>();
}

} // namespace qorv::platform
