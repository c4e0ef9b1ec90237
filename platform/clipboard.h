#pragma once
// The system clipboard as the tools use it. The program keeps serving what it
// put there after the windows that asked are gone, for as long as it runs.
#include <QImage>
#include <QString>

#include <memory>

namespace qorv::platform {

class Clipboard
{
public:
    virtual ~Clipboard() = default;
    // A picture: as an image, and as a PNG file in the program's cache folder
    // for programs that take files rather than pictures. The file is the
    // owner's alone and holds the latest copy only.
    virtual void setImage(const QImage &picture) = 0;
    virtual void setText(const QString &text) = 0;
};

// $XDG_CACHE_HOME/qorvinel (~/.cache/qorvinel), or one in the temporary
// folder when there is no cache folder.
QString clipboardCacheFolder();

// The clipboard of the desktop session, keeping its picture file in
// `cacheFolder`.
std::unique_ptr<Clipboard> makeClipboard(const QString &cacheFolder = clipboardCacheFolder());

} // namespace qorv::platform
