#pragma once
// The desktop's permission to see the screen, kept between runs: the restore
// token the screen-sharing portal hands back, so that the person is asked once
// and not at every start. The only thing the program keeps between runs.
#include <QString>

namespace qorv::platform {

class RestoreTokenStore
{
public:
    // The file `path`; its folder is made on the first save.
    explicit RestoreTokenStore(QString path) : path_(std::move(path)) {}
    // $XDG_STATE_HOME/qorvinel/screencast-token, with the state folder
    // defaulting to ~/.local/state. Empty when neither variable is usable.
    static QString defaultPath();

    // The stored token, or empty when there is none or it is unreadable.
    QString load() const;
    // Replaces the token; readable by its owner only. False when the file
    // could not be written (the permission then lasts for this run only).
    bool save(const QString &token) const;
    void clear() const;
    const QString &path() const { return path_; }

private:
    QString path_;
};

} // namespace qorv::platform
