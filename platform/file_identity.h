#pragma once
#include <QString>

namespace qorv::platform {

// A text that two paths share when they name the same file, as far as the
// file system shows it without opening anything: symbolic links and `..`
// resolved (for a file not yet there, in the folder that would hold it),
// and on systems that ignore the case of names, one case.
QString fileIdentity(const QString &path);

// The backend's part: how this system compares names.
QString inNameCase(const QString &path);

} // namespace qorv::platform
