#pragma once
// Where the window system takes no requests of ours (no X server, as in the
// offscreen tests): every request answers "not here", and the callers fall
// back to Qt's logical geometry and Qt's own window flags.
#include "platform/window_manager.h"

namespace qorv::platform {

class QtWindowManager final : public WindowManager
{
public:
    std::optional<QRect> frameGeometry(const QWidget *) override { return std::nullopt; }
    bool moveFrame(QWidget *, QPoint) override { return false; }
    bool setClientGeometry(QWidget *, const QRect &) override { return false; }
    std::vector<QRect> monitorsToSplitAcross() override { return {}; }
    bool placesShownWindowsAnew() override { return false; }
    // Never asked here (nothing places a window anew); at once.
    void whenPlacedAnew(QWidget *, std::function<bool()> act) override { act(); }
    bool skipTaskbar(QWidget *) override { return false; }

    bool requestStaysOnTop(QWidget *, bool) override { return false; }
    bool requestActivation(QWidget *) override { return false; }
    void focusWhenShown(QWidget *) override {}
    void keepAbove(QWidget *, QWidget *) override {}
    bool compositorActive() override { return false; }
};

} // namespace qorv::platform
