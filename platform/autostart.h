#pragma once
// Starting the program when the user logs in, as the desktop itself keeps
// it: an entry in $XDG_CONFIG_HOME/autostart on Linux, a value under the
// user's Run key in the registry on Windows. What is asked is always what is
// there now, so an entry the user removed by other means reads as off.
#include <QString>

#include <memory>

namespace qorv::platform {

class Autostart
{
public:
    virtual ~Autostart() = default;
    // Whether the desktop will start the program at the next login.
    virtual bool isOn() const = 0;
    // Puts the entry that starts `programPath` in place, replacing one there.
    // False when it cannot be written; `why` then says why, for the user.
    virtual bool turnOn(const QString &programPath, QString *why) = 0;
    // Removes the entry, and only it; an entry already gone is no failure.
    virtual bool turnOff(QString *why) = 0;
};

// The entry of the user logged in now.
std::unique_ptr<Autostart> makeAutostart();

} // namespace qorv::platform
