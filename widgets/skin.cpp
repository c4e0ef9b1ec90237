// Our skins are Qt style sheets.
#include "widgets/skin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qorv::platform {

QString resolveSkinPath(const QString &path)
{
    QString relative = path;
    // Lets a path written with backslashes resolve on systems that separate with slashes only.
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(relative).isFile())
        return relative;
    const QString appDir = QCoreApplication::applicationDirPath();
    // The program's own directory wins over the shared data directory.
    for (const QString &base : {appDir, appDir + QLatin1String("/../share/qorvinel")}) {
        const QString candidate = QDir(base).filePath(relative);
        if (QFileInfo(candidate).isFile())
            return QDir::cleanPath(candidate);
    }
    return {};
}

int SkinH_AttachEx(const QString &path, const QString &password)
{
    if (!password.isEmpty())
        return -2; // our skins carry no protection; a password means a foreign file
    const QString resolved = resolveSkinPath(path);
    if (resolved.isEmpty())
        return -1;
    QFile file(resolved);
    // The shift binds before the comparison: a file of exactly 1048576 bytes still passes.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1 << 20)
        return -1;
    const QByteArray bytes = file.readAll();
    const QString sheet = QString::fromUtf8(bytes);
    // Bytes that are not valid UTF-8 decode to the replacement character, so a binary file is
    // refused here.
    if (sheet.isEmpty() || sheet.contains(QChar::ReplacementCharacter))
        return -1;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return -1;
    // Reached only after every check has passed, so a failed call leaves the current style sheet
    // in place.
    app->setStyleSheet(sheet);
    return 0;
}

} // namespace qorv::platform
