// The window-manager requests the tools make, answered by this session's
// window manager (chosen once, see session.h).
#include "platform/native_geometry.h"
#include "platform/qt/screen.h"
#include "platform/session.h"
#include "platform/window_effects.h"
#include "platform/window_manager.h"

#include <utility>

namespace qorv::platform {

// The answer for a backend that does not override it, paired with the empty
// monitorsMayHaveChanged(): a backend that keeps a monitor list of its own has to replace both.
std::vector<QRect> WindowManager::monitorsNow()
{
    return monitorsOfQt();
}

namespace native {

// These forwarders hold no state and check nothing: a null window reaches the backend as it is,
// and an empty or false result is the backend's own answer.
std::optional<QRect> frameGeometry(const QWidget *window) { return windowManager().frameGeometry(window); }
bool moveFrame(QWidget *window, QPoint topLeft) { return windowManager().moveFrame(window, topLeft); }
bool setClientGeometry(QWidget *window, const QRect &area) { return windowManager().setClientGeometry(window, area); }
std::vector<QRect> monitorsToSplitAcross() { return windowManager().monitorsToSplitAcross(); }
std::vector<QRect> monitorsNow() { return windowManager().monitorsNow(); }
void monitorsMayHaveChanged() { windowManager().monitorsMayHaveChanged(); }
bool placesShownWindowsAnew() { return windowManager().placesShownWindowsAnew(); }
// `act` is moved on, so whatever it captured is not copied a second time.
void whenPlacedAnew(QWidget *window, std::function<bool()> act) { windowManager().whenPlacedAnew(window, std::move(act)); }
bool skipTaskbar(QWidget *window) { return windowManager().skipTaskbar(window); }

} // namespace native

// Outside `native`, because window_effects.h declares these directly in qorv::platform and the
// definitions must match it to link.
bool requestStaysOnTop(QWidget *window, bool on) { return windowManager().requestStaysOnTop(window, on); }
bool requestActivation(QWidget *window) { return windowManager().requestActivation(window); }
void focusWhenShown(QWidget *dialog) { windowManager().focusWhenShown(dialog); }
void keepAbove(QWidget *window, QWidget *below) { windowManager().keepAbove(window, below); }
bool compositorActive() { return windowManager().compositorActive(); }

} // namespace qorv::platform
