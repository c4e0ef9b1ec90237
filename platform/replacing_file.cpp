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

// A symbolic link is followed, so that the link keeps pointing at the new
// content instead of being replaced by it.
QString ReplacingFile::resolvedDestination() const
{
    const QFileInfo info(destination_);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty())
            return target;
    }
    return info.absoluteFilePath();
}

} // namespace qorv::platform
