#include "settings/file_name.h"

#include "settings/settings.h"

#include <QDir>

namespace qorv::settings {
namespace {

// A name the pattern gives is one file in the folder on either system: no
// way up or into another folder, and nothing Windows cannot store.
bool isPlainName(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || QStringView(u"<>:\"/\\|?*").contains(c))
            return false;
    }
    return true;
}

// More files of one name than anyone keeps; beyond it the search stops
// rather than asking forever.
constexpr int mostNumbers = 1'000'000;

} // namespace

QString nameAt(const QString &pattern, const QDateTime &when)
{
    const QString name = when.toString(pattern);
    return isPlainName(name) ? name : QString();
}

bool isUsableNamePattern(const QString &pattern, const QDateTime &when)
{
    return !nameAt(pattern, when).isEmpty();
}

QString nextFreePath(const QString &folder, const QString &pattern, const QString &suffix, const QDateTime &when,
                     const std::function<bool(const QString &)> &exists)
{
    QString name = nameAt(pattern, when);
    if (name.isEmpty())
        name = nameAt(Settings::Save{}.name, when);
    const QDir dir(folder);
    const QString end = QLatin1Char('.') + suffix;
    QString path = dir.filePath(name + end);
    for (int n = 1; exists(path); ++n) {
        if (n > mostNumbers)
            return {};
        path = dir.filePath(name + QLatin1Char('_') + QString::number(n) + end);
    }
    return path;
}

QString saveFolder(const QString &folder, const QString &picturesFolder)
{
    if (!folder.isEmpty())
        return folder;
    return picturesFolder.isEmpty() ? QString() : picturesFolder + QStringLiteral("/Qorvinel");
}

} // namespace qorv::settings
