#pragma once
#include <QString>

namespace qorv::platform {

// May a destination be written? True when no file exists at the path, or when
// the existing file can be opened for reading and writing and no other process
// holds a lock on it; the file is closed again before answering. False
// otherwise (in use, read-only, a folder, …). An empty path has no file.
bool canWriteDestination(const QString &path);

} // namespace qorv::platform
