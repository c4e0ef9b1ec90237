// Windows: the user's profile folders are closed to other users already, so
// a plain folder and a file replaced in one step (QSaveFile) are private.
#include "platform/private_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace qorv::platform {

bool makePrivateFolder(const QString &folder)
{
    return !folder.isEmpty() && QDir().mkpath(folder);
}

bool replacePrivateFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    return !path.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool isPrivateFile(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && !info.isSymLink();
}

} // namespace qorv::platform
