// Systems without a native geometry backend: callers use Qt's logical geometry.
#include "platform/native_geometry.h"

namespace qorv::platform::native {

std::optional<QRect> frameGeometry(const QWidget *) { return std::nullopt; }
bool moveFrame(QWidget *, QPoint) { return false; }
bool setClientGeometry(QWidget *, const QRect &) { return false; }
std::vector<QRect> monitorsToSplitAcross() { return {}; }
bool placesShownWindowsAnew() { return false; }
void whenPlacedAnew(QWidget *, std::function<bool()> act) { act(); }
bool skipTaskbar(QWidget *) { return false; }

} // namespace qorv::platform::native
