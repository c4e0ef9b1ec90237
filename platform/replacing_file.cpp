// What the backends of ReplacingFile share.
#include "platform/replacing_file.h"

#include <QFileInfo>

namespace qorv::platform {

ReplacingFile::ReplacingFile(const QString &destination)
    : destination_(destination)
{
}

ReplacingFile::~ReplacingFile()
{
    close();
}

QString ReplacingFile::resolvedTarget(const QString &destination)
{
    const QFileInfo info(destination);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty())
            return target;
    }
    return info.absoluteFilePath();
}

} // namespace qorv::platform
