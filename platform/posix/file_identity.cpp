// Names on Linux file systems are compared byte for byte.
#include "platform/file_identity.h"

namespace qorv::platform {

QString inNameCase(const QString &path) { return path; }

} // namespace qorv::platform
