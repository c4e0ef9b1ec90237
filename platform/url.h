#pragma once
#include <QString>

namespace qorv::platform {

// Hands a web address to the desktop's URL opener without a shell and returns
// at once. False when no opener could be started.
bool openWebAddress(const QString &address);

} // namespace qorv::platform
