#pragma once
// The real main window and capture windows, bound as the program binds them,
// over a scripted screen, message boxes and file dialogs.
#include "app/layout.h"
#include "app/services.h"
#include "shared/values.h"
#include "tests/scripted_clipboard.h"
#include "widgets/canvas.h"
#include "widgets/window.h"
#include "pattern.h"

#include <QImage>
#include <QStringList>

#include <functional>

namespace rig {

class ScriptedScreen final : public qorv::platform::ScreenSource
{
public:
    QImage picture = pattern({320, 200});
    QPoint pointerAt;
    int holds = 0; // holds not yet released
    // Runs inside every grab, as a source that learns of trouble then would.
    std::function<void()> duringGrab;
    // The desktop's corner in screen coordinates: left of and above (0, 0)
    // where a monitor lies left of or above the primary one.
    QPoint origin;
    QSize size() const override { return picture.size(); }
    QRect desktop() const override { return {origin, picture.size()}; }
    QImage grab(const QRect &r) const override
    {
        if (duringGrab)
            duringGrab();
        return picture.copy(r.translated(-origin));
    }
    mutable int pointerReads = 0; // each one a round trip on a real server
    QPoint pointer() const override
    {
        ++pointerReads;
        return pointerAt;
    }
    void movePointer(QPoint to) override { pointerAt = to; }
    // Monitors of the desktop; none: the whole screen is one.
    std::vector<QRect> monitorRects;
    std::vector<QRect> monitors() const override
    {
        return monitorRects.empty() ? ScreenSource::monitors() : monitorRects;
    }
    void hold() override { ++holds; }
    void release() override { --holds; }
    // The desktop took the screen away.
    void lose(const QString &why) const { reportUnavailable(why); }
};

class ScriptedMessages final : public qorv::platform::MessageBoxes
{
public:
    QStringList shown;
    // Runs while a box is up, with its text.
    std::function<void(const QString &)> whileShown;
    void show(QWidget *, const QString &text, const QString & = {}) override
    {
        shown << text;
        if (whileShown)
            whileShown(text);
    }
};

class ScriptedDialogs final : public qorv::platform::FileDialogs
{
public:
    // The file the user picks; empty for a cancel.
    QString answer;
    int shown = 0;
    qorv::platform::FileDialog lastSettings;
    bool show(QWidget *, qorv::platform::FileDialog &d) override
    {
        ++shown;
        lastSettings = d;
        if (answer.isEmpty())
            return false;
        d.fileName = answer;
        return true;
    }
};

// The other programs' windows, topmost first, as a test stacks them.
class ScriptedWindows final : public qorv::platform::WindowList
{
public:
    std::vector<QRect> frames;
    mutable WId leftOut = 0;
    std::vector<QRect> stackedWindows(WId leaveOut) const override
    {
        leftOut = leaveOut;
        return frames;
    }
};

struct Rig {
    qorv::程序值 值;
    qorv::服务 服务;
    qorv::主界面 ui;
    ScriptedScreen *screen;
    ScriptedMessages *messages;
    ScriptedDialogs *dialogs;
    qorv::test::ScriptedClipboard *clipboard;
    ScriptedWindows *windows;

    // `reader`: the capture's text reader (none by default).
    // `readingLimitMs`: how long the capture waits for a reading.
    explicit Rig(std::unique_ptr<qorv::ocr::TextReader> reader = {}, int readingLimitMs = 30000);
    ~Rig();

    // The capture windows while a capture is open, else null.
    qorv::platform::Window *frozen() const;
    qorv::platform::Window *overlay() const;
    qorv::platform::Canvas *frozenCanvas() const;
    qorv::platform::Canvas *selection() const;

    // Clicks 按钮_截图 and runs `during` once the dimmed screen is up. Ends
    // the capture with Esc if `during` left it open. False if it never opened.
    bool capture(const std::function<void()> &during);
    // The same opened by `open` instead of the button (the tray's entry).
    bool capture(const std::function<void()> &during, const std::function<void()> &open);

    // Events as the window system would deliver them.
    void press(QWidget *w, Qt::MouseButton b, QPoint pos);
    void release(QWidget *w, Qt::MouseButton b, QPoint pos);
    void postRelease(QWidget *w, QPoint pos);
    void move(QPoint screenPos);
    void doubleClick(QWidget *w, QPoint pos);
    void esc();
    // The mouse wheel over the dimmed screen: +1 a notch up, -1 down.
    void wheel(int notches);
    // Ctrl+C, to the native window as a key press would go.
    void copy();
    // Left press at `from`, moves through `to`, left release.
    void drag(QPoint from, const QList<QPoint> &to);
};

} // namespace rig
