#pragma once
// The names of pictures saved straight into a folder, without a dialog: a
// name made from the time by a pattern, never one that is taken.
#include <QDateTime>
#include <QString>

#include <functional>

namespace qorv::settings {

// The name `pattern` (Qt's date and time format) gives at `when`; empty
// when that is no name of a file inside a folder: nothing, "..", a path
// separator, or a character Windows refuses in file names.
QString nameAt(const QString &pattern, const QDateTime &when);

// Whether `pattern` gives a usable name, judged at `when`.
bool isUsableNamePattern(const QString &pattern, const QDateTime &when);

// `folder`/name.suffix for a picture taken at `when`, with `_1`, `_2`, …
// before the suffix while `exists` says that path is taken. A pattern that
// gives no usable name is replaced by the default one. Empty only when
// every numbered name is taken.
QString nextFreePath(const QString &folder, const QString &pattern, const QString &suffix, const QDateTime &when,
                     const std::function<bool(const QString &)> &exists);

// The folder pictures are saved into: `folder` as set, or when that is
// empty, Qorvinel in the user's pictures folder (empty when there is none).
QString saveFolder(const QString &folder, const QString &picturesFolder);

} // namespace qorv::settings
