#pragma once
class QApplication;

namespace qorv {

// Application-wide settings made before any window exists: the program's
// name and icon, the default font, and the CJK fallback for the bold face.
void 准备应用程序(QApplication &app);

} // namespace qorv
