#include "platform/config_home.h"

#include <QDir>

namespace qorv::platform {
namespace {

// Judged by the rules of the system the environment is of, not of the one
// this runs on: a drive or a network share on Windows, the root elsewhere.
QString absoluteOrEmpty(QString path, bool windows)
{
    bool absolute = path.startsWith(u'/');
    if (windows) {
        path.replace(u'\\', u'/');
        absolute = path.startsWith(QLatin1String("//"))
            || (path.size() >= 3 && path[0].isLetter() && path[1] == u':' && path[2] == u'/');
    }
    return absolute ? QDir::cleanPath(path) : QString();
}

} // namespace

QString configHome(const ConfigEnvironment &environment)
{
    if (environment.windows)
        return absoluteOrEmpty(environment.appData, true);
    // As freedesktop.org's XDG Base Directory rules have it: a relative
    // XDG_CONFIG_HOME is invalid and is ignored, as if it were unset.
    const QString xdg = absoluteOrEmpty(environment.xdgConfigHome, false);
    if (!xdg.isEmpty())
        return xdg;
    const QString home = absoluteOrEmpty(environment.home, false);
    return home.isEmpty() ? QString() : QDir(home).filePath(QStringLiteral(".config"));
}

QString programConfigFolder(const ConfigEnvironment &environment)
{
    const QString home = configHome(environment);
    if (home.isEmpty())
        return {};
    return home + (environment.windows ? QStringLiteral("/Qorvinel") : QStringLiteral("/qorvinel"));
}

} // namespace qorv::platform
