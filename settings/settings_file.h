#pragma once
// The settings file, qorvinel.ini: where it is, reading it at start, writing
// it when the user has changed a setting. Without a file every setting has
// its default, and reading never writes one.
#include "settings/settings.h"

#include <QStringList>

#include <functional>

namespace qorv::settings {

struct FileLocation
{
    QString path;          // empty when there is nowhere to keep one
    bool portable = false; // beside the program, in a folder that is not ours
};

// qorvinel.ini in `programFolder` when one is there (a copy of the program
// that carries its settings along, as the unpacked zip), else in
// `configFolder`, the program's own folder of settings.
FileLocation locateSettingsFile(const QString &configFolder, const QString &programFolder,
                                const std::function<bool(const QString &)> &isFile);
// The file of the running program, for the user it runs as (once the
// application object exists: it knows the program's folder).
FileLocation currentSettingsFile();

struct ReadResult
{
    Settings settings;
    // One line for each value that cannot be used (the default holds in its
    // place) and each line that is no part of an INI file.
    QStringList warnings;
    // The file is there but cannot be read, or is no text: every setting
    // has its default, and the file must stay as it is until the user
    // changes a setting.
    bool damaged = false;
};

ReadResult readSettings(const FileLocation &location);

// Puts `settings` into the file, which is replaced whole by a complete new
// one: the lines of the settings that do not say their value already are
// rewritten (a new file gets every setting), the rest of the old file stays
// as it was; a file that cannot be read or is no text is replaced outright.
// Nothing is written when the file says it all already. Only the user can
// read or write the file, and its folder unless the file is portable. False
// when it is not written; `why` then says why, for the user.
bool writeSettings(const FileLocation &location, const Settings &settings, QString *why);

// Each warning on standard error, as "qorvinel.settings: …".
void reportWarnings(const QStringList &warnings);

} // namespace qorv::settings
