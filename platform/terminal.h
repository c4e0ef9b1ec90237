#pragma once

#include <cstdio>

class QString;

namespace qorv::platform {

// Is standard error a terminal (a person watching), rather than a file or
// a pipe that a script reads? Progress lines are only for the former.
bool standardErrorIsTerminal();

// Standard error for our own messages only: the libraries we call print
// their own notes there (libpng writes its errors itself), which would
// break the one-line-per-file report a script reads. Afterwards the
// process's standard error leads nowhere and the stream returned reaches
// the old destination; the old stream itself when that cannot be done.
std::FILE *takeStandardError();

// Our text to `to` as UTF-8, flushed at once, so that a script reading the
// lines sees each as it comes.
void writeText(std::FILE *to, const QString &text);

} // namespace qorv::platform
