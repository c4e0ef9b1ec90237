#pragma once
// Files the program keeps for its user alone (the screen permission, the
// clipboard's picture file): a folder only its owner may enter, files only
// their owner may read, each replaced whole so that a crash leaves the old
// content or the new one, never a part.
#include <QByteArray>
#include <QString>

namespace qorv::platform {

// Makes `folder` (and the folders above it) if missing; a folder of ours
// that others may enter is closed to them. False when it cannot be made or
// belongs to someone else.
bool makePrivateFolder(const QString &folder);

// Writes `bytes` to a file beside `path`, readable by the owner only, and
// renames it over `path` once complete. False on any failure; the old file
// then stays as it was.
bool replacePrivateFile(const QString &path, const QByteArray &bytes);

// Whether `path` is a plain file (not a link) of ours that no one else can
// read or write: the only kind whose content we trust.
bool isPrivateFile(const QString &path);

} // namespace qorv::platform
