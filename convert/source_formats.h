// Which format a source file may be in. A signature in the content is
// trusted first; formats without one (TGA) or with a weak one (ICO, CUR)
// come from the file's suffix, and only after every signature has been
// tried, so that no file is taken for another format because of its name
// or of a few common bytes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace qorv::convert {

// How many leading bytes candidateFormats() wants to see.
inline constexpr int formatHeadSize = 512;

// The formats to try, most likely first, without repeats. head holds the
// file's first bytes (up to formatHeadSize), fileSize its whole size. The
// names are QImageReader's, plus "pnm" for any netpbm file; an empty name
// stands for Qt's own guess from the content.
QList<QByteArray> candidateFormats(const QByteArray &head, qint64 fileSize, const QString &suffix);

// The format whose signature head begins with, or an empty name.
QByteArray formatBySignature(const QByteArray &head);

// Whether head starts like an icon (type 1) or cursor (type 2) file whose
// directory entries all lie inside a file of fileSize bytes.
bool looksLikeIconFile(const QByteArray &head, qint64 fileSize, int type);

} // namespace qorv::convert
