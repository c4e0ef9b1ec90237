#pragma once
// The name the desktop knows the program by: the program's .desktop file is
// installed as "<applicationId>.desktop". Desktops match windows, stored
// permissions and shortcut settings to it, so it must not drift from the
// installed file's name.
#include <QString>

namespace qorv::platform {

inline const QString applicationId = QStringLiteral("qorvinel");

} // namespace qorv::platform
