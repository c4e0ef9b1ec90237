/*
 * Keeps the latest button reports in a ring shared by the whole process and matches Qt mouse
 * events against it. The filter installed by watchButtonEvents() has to be in place before an
 * event can be found. Lookups walk from newest to oldest and compare kind, button and time.
 */
#include "platform/button_events.h"

#include <QCoreApplication>

namespace qorv::platform {

void ButtonEventLog::add(const ButtonEvent &e)
{
    events_[next_] = e;
    next_ = (next_ + 1) % kept;
    if (count_ < kept)
        ++count_;
}

std::optional<ButtonEvent> ButtonEventLog::find(bool press, Qt::MouseButton button, std::uint32_t time) const
{
    std::optional<ButtonEvent> copy;
    for (std::size_t i = 1; i <= count_; ++i) {
        // Adding `kept` first keeps the unsigned index from going below zero: with next_ 0 and i 1
        // this reads slot 31, the newest.
        const ButtonEvent &e = events_[(next_ + kept - i) % kept];
        if (e.press != press || e.button != button || e.time != time)
            continue;
        if (e.fromDevice)
            return e;
        // Only the newest copy is remembered; the search goes on, since an older device report
        // still wins.
        if (!copy)
            copy = e;
    }
    return copy;
}

bool ButtonEventLog::releaseCopiedAt(Qt::MouseButton button, std::uint32_t time, QPoint screen, int slack) const
{
    const auto near = [&](QPoint p) { return qAbs(p.x() - screen.x()) <= slack && qAbs(p.y() - screen.y()) <= slack; };
    bool copied = false, elsewhere = false;
    for (std::size_t i = 1; i <= count_; ++i) {
        const ButtonEvent &e = events_[(next_ + kept - i) % kept];
        if (e.press || e.button != button || e.time != time)
            continue;
        // Both reports are needed, in either order: with slack 1 and `screen` (100,50), a copy at
        // (101,50) and a device report at (90,50) give true.
        if (e.fromDevice)
            elsewhere = elsewhere || !near(e.screen);
        else
            copied = copied || near(e.screen);
    }
    return copied && elsewhere;
}

ButtonEventLog &buttonEventLog()
{
    static ButtonEventLog log;
    return log;
}

namespace native {

void watchButtonEvents()
{
    static bool watching = false;
    if (watching || !QCoreApplication::instance())
        return;
    // Set only once the application exists, so a call made too early can be repeated.
    watching = true;
    // Lives as long as the program: Qt reads events until its very end.
    if (auto watcher = makeButtonWatcher())
        QCoreApplication::instance()->installNativeEventFilter(watcher.release());
}

std::optional<ButtonEvent> buttonEvent(const QMouseEvent &event)
{
    const QEvent::Type t = event.type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonDblClick && t != QEvent::MouseButtonRelease)
        return std::nullopt;
    return buttonEventLog().find(t != QEvent::MouseButtonRelease, event.button(), std::uint32_t(event.timestamp()));
}

bool moveMadeFromRelease(const QMouseEvent &event, QPoint screen, int slack)
{
    if (event.type() != QEvent::MouseMove)
        return false;
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        if ((event.buttons() & b) && buttonEventLog().releaseCopiedAt(b, std::uint32_t(event.timestamp()), screen, slack))
            return true;
    return false;
}

} // namespace native

} // namespace qorv::platform
