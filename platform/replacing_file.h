#pragma once
// A file that takes the place of its destination in one step. The new content
// is written to a file of its own beside the destination and renamed over it
// only once every byte is on disk, so an existing file is never seen
// half-written, never keeps the tail of a longer old content, and stays
// untouched whenever writing fails.
#include <QByteArray>
#include <QString>

#include <string>

namespace qorv::platform {

class ReplacingFile
{
public:
    explicit ReplacingFile(const QString &destination);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // Creates the new file beside the destination, locked against other
    // programs that honour locks. False when it cannot be created.
    bool open();
    // Appends all of `bytes`; false on any failure (disk full, I/O error).
    bool write(const QByteArray &bytes);
    // Flushes the new file to disk and puts it in the destination's place.
    // The file stays open and locked until close().
    bool commit();
    // Closes the file; a new file that was never committed is removed.
    void close();

private:
    // The file the destination names, with a symbolic link followed.
    QString resolvedDestination() const;

    QString destination_;
#ifdef Q_OS_WIN
    std::wstring target_;
    std::wstring temporary_;
    void *handle_ = nullptr; // HANDLE
#else
    QByteArray target_;
    QByteArray temporary_;
    int fd_ = -1;
#endif
    bool committed_ = false;
};

} // namespace qorv::platform
