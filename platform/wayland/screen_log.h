#pragma once
// Silent unless asked for (QT_LOGGING_RULES="qorvinel.screen.debug=true"):
// the steps of a screen-sharing start with their times, for diagnosing a
// desktop.
#include <QLoggingCategory>

namespace qorv::platform {

Q_DECLARE_LOGGING_CATEGORY(lcScreen)

} // namespace qorv::platform
