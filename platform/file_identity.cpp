#include "platform/file_identity.h"

#include <QDir>
#include <QFileInfo>

namespace qorv::platform {

QString fileIdentity(const QString &path)
{
    const QFileInfo file(path);
    QString identity = file.canonicalFilePath();
    if (identity.isEmpty()) {
        const QString folder = file.absoluteDir().canonicalPath();
        identity = folder.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : QDir(folder).filePath(file.fileName());
    }
    return inNameCase(identity);
}

} // namespace qorv::platform
