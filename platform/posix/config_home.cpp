/*
 * Reads afresh, at each call, the environment that configHome takes.
 */
#include "platform/config_home.h"

namespace qorv::platform {

ConfigEnvironment currentConfigEnvironment()
{
    ConfigEnvironment environment;
    // An unset variable gives a null QString, for which isEmpty() holds too.
    environment.xdgConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    environment.home = qEnvironmentVariable("HOME");
    return environment;
}

} // namespace qorv::platform
