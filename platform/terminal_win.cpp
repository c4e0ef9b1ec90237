/*
 * Keeps the old standard error as a duplicated descriptor behind a new stream, then redirects the
 * original to NUL.
 */
#include "platform/terminal.h"

#include <fcntl.h>
#include <io.h>

namespace qorv::platform {

bool standardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

std::FILE *takeStandardError()
{
    std::fflush(stderr);
    const int errFd = _fileno(stderr);
    const int ours = errFd >= 0 ? _dup(errFd) : -1;
    const int nowhere = _open("NUL", _O_WRONLY);
    std::FILE *stream = ours >= 0 && nowhere >= 0 ? _fdopen(ours, "w") : nullptr;
    if (!stream || _dup2(nowhere, errFd) < 0) {
        // Once _fdopen succeeds the stream owns the duplicate, so fclose alone releases it.
        if (stream)
            std::fclose(stream);
        else if (ours >= 0)
            _close(ours);
        if (nowhere >= 0)
            _close(nowhere);
        return stderr;
    }
    // After _dup2, errFd holds NUL open by itself.
    _close(nowhere);
    return stream;
}

} // namespace qorv::platform
