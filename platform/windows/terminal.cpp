// qorvinel.exe is linked as a windowed program, so Windows gives it no
// console of its own. When a script redirects its output the streams are
// inherited as they are; when a person types the command in a console they
// lead nowhere, so the process borrows the console it was started from.
#include "platform/terminal.h"

#include <cstdlib>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace qorv::platform {
namespace {

UINT consoleCodePage = 0;
HANDLE consoleOutput = nullptr;
DWORD consoleMode = 0;

// The console is shared with the shell that started us: leave it as found.
void restoreConsole()
{
    if (consoleCodePage)
        SetConsoleOutputCP(consoleCodePage);
    if (consoleOutput)
        SetConsoleMode(consoleOutput, consoleMode);
}

bool leadsNowhere(DWORD which)
{
    const HANDLE h = GetStdHandle(which);
    return h == nullptr || h == INVALID_HANDLE_VALUE;
}

HANDLE handleOf(std::FILE *stream)
{
    const int fd = _fileno(stream);
    return fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(fd)) : INVALID_HANDLE_VALUE;
}

bool isConsole(HANDLE h)
{
    DWORD mode = 0;
    return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

void connectStreams()
{
    static const bool connected = [] {
        const bool noOutput = leadsNowhere(STD_OUTPUT_HANDLE);
        const bool noError = leadsNowhere(STD_ERROR_HANDLE);
        if ((noOutput || noError) && AttachConsole(ATTACH_PARENT_PROCESS)) {
            if (noOutput)
                std::freopen("CONOUT$", "w", stdout);
            if (noError)
                std::freopen("CONOUT$", "w", stderr);
        }
        // Our texts are UTF-8 (Chinese messages, file names); a console shows
        // them as such only when told, and the progress line's escapes only
        // with terminal processing on.
        if (isConsole(handleOf(stdout)) || isConsole(handleOf(stderr))) {
            consoleCodePage = GetConsoleOutputCP();
            SetConsoleOutputCP(CP_UTF8);
            const HANDLE err = handleOf(stderr);
            // (a handle of our own: the stream's is replaced later on)
            if (isConsole(err) && GetConsoleMode(err, &consoleMode) &&
                DuplicateHandle(GetCurrentProcess(), err, GetCurrentProcess(), &consoleOutput, 0, FALSE,
                                DUPLICATE_SAME_ACCESS))
                SetConsoleMode(err, consoleMode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
            std::atexit(restoreConsole);
        }
        return true;
    }();
    (void)connected;
}

} // namespace

bool standardErrorIsTerminal()
{
    connectStreams();
    // The null device is a character device too: only a console counts.
    return isConsole(handleOf(stderr));
}

std::FILE *takeStandardError()
{
    connectStreams();
    std::fflush(stderr);
    const int errFd = _fileno(stderr);
    const int ours = errFd >= 0 ? _dup(errFd) : -1;
    const int nowhere = _open("NUL", _O_WRONLY);
    std::FILE *stream = ours >= 0 && nowhere >= 0 ? _fdopen(ours, "w") : nullptr;
    if (!stream || _dup2(nowhere, errFd) < 0) {
        if (stream)
            std::fclose(stream);
        else if (ours >= 0)
            _close(ours);
        if (nowhere >= 0)
            _close(nowhere);
        return stderr;
    }
    _close(nowhere);
    return stream;
}

} // namespace qorv::platform
