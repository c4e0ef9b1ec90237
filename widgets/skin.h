#pragma once
#include <QString>

namespace qorv::platform {

// Gives every window of the program the look that a skin file describes. The
// path is relative to the current directory, with a fall-back to the copy
// installed with the program. An empty password opens an unprotected skin.
// Returns 0 when the skin was applied, a negative value otherwise (the
// windows then keep the default look).
int SkinH_AttachEx(const QString &path, const QString &password);

// Where a skin path resolves: the current directory first, then the program's
// installed data. Empty when neither exists.
QString resolveSkinPath(const QString &path);

} // namespace qorv::platform
