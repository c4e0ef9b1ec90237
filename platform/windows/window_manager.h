#pragma once
// Window-manager requests on Windows, through Win32 and DWM. The program is
// per-monitor DPI aware, so the rectangles are the screen's own pixels.
#include "platform/window_manager.h"

namespace qorv::platform {

class Win32WindowManager final : public WindowManager
{
public:
    std::optional<QRect> frameGeometry(const QWidget *window) override;
    bool moveFrame(QWidget *window, QPoint topLeft) override;
    bool setClientGeometry(QWidget *window, const QRect &area) override;
    std::vector<QRect> monitorsToSplitAcross() override;
    // Qt misses monitors that come and go (monitor_changes.h).
    std::vector<QRect> monitorsNow() override;
    void monitorsMayHaveChanged() override;
    // Windows leaves a window shown again where it was.
    bool placesShownWindowsAnew() override { return false; }
    void whenPlacedAnew(QWidget *, std::function<bool()> act) override { act(); }
    bool skipTaskbar(QWidget *) override { return false; }

    bool requestStaysOnTop(QWidget *window, bool on) override;
    bool requestActivation(QWidget *window) override;
    // Windows focuses a new dialog itself.
    void focusWhenShown(QWidget *) override {}
    void keepAbove(QWidget *window, QWidget *below) override;
    bool compositorActive() override;
};

} // namespace qorv::platform
