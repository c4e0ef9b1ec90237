#include "platform/file_identity.h"

#include <QDir>
#include <QFileInfo>

namespace qorv::platform {

QString fileIdentity(const QString &path)
{
    QFileInfo file(path);
    // A link to a file not yet written names the file it will reach.
    for (int hops = 0; file.isSymLink() && !file.exists() && hops < 40; ++hops)
        file = QFileInfo(file.symLinkTarget());
    QString identity = file.canonicalFilePath();
    if (identity.isEmpty()) {
        const QString folder = file.absoluteDir().canonicalPath();
        identity = folder.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : QDir(folder).filePath(file.fileName());
    }
    return inNameCase(identity);
}

} // namespace qorv::platform
