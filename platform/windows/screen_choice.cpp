// Windows has one window system and one screen device: there is no backend
// to choose, and Qt's own platform plugin is the only one.
#include "platform/screen_choice.h"

namespace qorv::platform {

void preferX11Windows() {}

} // namespace qorv::platform
