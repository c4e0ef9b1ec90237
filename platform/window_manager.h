#pragma once
// The window-manager requests of this session as one backend: what
// native_geometry.h and window_effects.h ask is answered by the one chosen
// at start-up (session.h). Each method is documented where the tools call
// it, in those two headers.
#include <QRect>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace qorv::platform {

class WindowManager
{
public:
    virtual ~WindowManager() = default;

    // native_geometry.h
    virtual std::optional<QRect> frameGeometry(const QWidget *window) = 0;
    virtual bool moveFrame(QWidget *window, QPoint topLeft) = 0;
    virtual bool setClientGeometry(QWidget *window, const QRect &area) = 0;
    virtual std::vector<QRect> monitorsToSplitAcross() = 0;
    // Where Qt follows the monitors by itself (X11 through RandR): Qt's
    // screens, and nothing to do.
    virtual std::vector<QRect> monitorsNow();
    virtual void monitorsMayHaveChanged() {}
    virtual bool placesShownWindowsAnew() = 0;
    virtual void whenPlacedAnew(QWidget *window, std::function<bool()> act) = 0;
    virtual bool skipTaskbar(QWidget *window) = 0;

    // window_effects.h
    virtual bool requestStaysOnTop(QWidget *window, bool on) = 0;
    virtual bool requestActivation(QWidget *window) = 0;
    virtual void focusWhenShown(QWidget *dialog) = 0;
    virtual void keepAbove(QWidget *window, QWidget *below) = 0;
    virtual bool compositorActive() = 0;
};

} // namespace qorv::platform
