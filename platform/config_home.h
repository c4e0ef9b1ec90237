#pragma once
// Where the user's programs keep their settings, as each system names it:
// $XDG_CONFIG_HOME on Linux (~/.config when it is unset or not absolute),
// %APPDATA% on Windows. The answers of the environment are a value of their
// own, so that the rule can be checked for either system anywhere.
#include <QString>

namespace qorv::platform {

struct ConfigEnvironment
{
    bool windows = false;
    QString xdgConfigHome; // Linux: $XDG_CONFIG_HOME
    QString home;          // Linux: $HOME
    QString appData;       // Windows: %APPDATA%, the user's roaming profile
};

// What this system and this session answer.
ConfigEnvironment currentConfigEnvironment();

// The folder of every program's settings; empty when the environment names
// none that can be used (only an absolute path can).
QString configHome(const ConfigEnvironment &environment);

// This program's folder in it, named as the system's custom is: `qorvinel`
// on Linux, `Qorvinel` on Windows. Empty when configHome() is.
QString programConfigFolder(const ConfigEnvironment &environment);

} // namespace qorv::platform
