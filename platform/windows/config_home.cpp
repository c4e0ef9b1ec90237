#include "platform/config_home.h"

namespace qorv::platform {

ConfigEnvironment currentConfigEnvironment()
{
    ConfigEnvironment environment;
    environment.windows = true;
    environment.appData = qEnvironmentVariable("APPDATA");
    return environment;
}

} // namespace qorv::platform
