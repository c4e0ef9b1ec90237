/*
 * Splits standard error in two: the caller gets a private stream to the original output, while
 * descriptor 2 is pointed at /dev/null.
 */
#include "platform/terminal.h"

#include <fcntl.h>
#include <unistd.h>

namespace qorv::platform {

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

std::FILE *takeStandardError()
{
    std::fflush(stderr);
    const int ours = dup(STDERR_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::FILE *stream = ours >= 0 && nowhere >= 0 ? fdopen(ours, "w") : nullptr;
    if (!stream || dup2(nowhere, STDERR_FILENO) < 0) {
        // fclose() closes `ours` too; the bare close is only for a failed fdopen().
        if (stream)
            std::fclose(stream);
        else if (ours >= 0)
            close(ours);
        if (nowhere >= 0)
            close(nowhere);
        return stderr;
    }
    close(nowhere);
    fcntl(ours, F_SETFD, FD_CLOEXEC);
    return stream;
}

} // namespace qorv::platform
