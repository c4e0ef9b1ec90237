#pragma once
// Message boxes and file dialogs sit behind small interfaces so that a test
// can script the answer a person would give.
#include <QString>
#include <QStringList>

class QWidget;

namespace qorv::platform {

class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    // Modal, a single OK button; returns once the user has closed it. An empty
    // title leaves the platform's default caption.
    virtual void show(QWidget *parent, const QString &text, const QString &title = {}) = 0;
};

// The settings of a file dialog control; they persist between showings.
struct FileDialog {
    enum class Mode { Open, Save };
    Mode mode = Mode::Open;
    QString title;
    // Pairs "caption|pattern|caption|pattern…", as the layout writes them.
    QString filter;
    QString fileName;
    // With its leading dot, such as ".bmp"; added to a name typed without one.
    QString defaultExtension;
};

class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    // Modal. True when the user confirmed a file: `dialog.fileName` then holds
    // its full path. False when cancelled, leaving the settings unchanged.
    virtual bool show(QWidget *parent, FileDialog &dialog) = 0;
};

// Qt's own dialogs (not the desktop's native ones, which differ per desktop).
class QtMessageBoxes final : public MessageBoxes
{
public:
    void show(QWidget *parent, const QString &text, const QString &title = {}) override;
};

class QtFileDialogs final : public FileDialogs
{
public:
    bool show(QWidget *parent, FileDialog &dialog) override;
};

// "caption|pattern|…" as Qt name filters: "caption (pattern)". "*.*" means
// every file, as it does where the form comes from.
QStringList qtNameFilters(const QString &filter);

} // namespace qorv::platform
