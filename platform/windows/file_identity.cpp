// NTFS and FAT compare names without regard to case: `A.png` and `a.png`
// are one file.
#include "platform/file_identity.h"

namespace qorv::platform {

QString inNameCase(const QString &path) { return path.toCaseFolded(); }

} // namespace qorv::platform
