/*
 * Has the system call back for each monitor, appending its rectangle to one vector.
 */
#include "platform/windows/monitors.h"

#include <windows.h>

namespace qorv::platform::windows {
namespace {

BOOL CALLBACK addMonitor(HMONITOR, HDC, LPRECT r, LPARAM list)
{
    // RECT excludes its right and bottom edges, QRect's corners are inclusive: 0 to 1920 becomes 0
    // to 1919.
    reinterpret_cast<std::vector<QRect> *>(list)->emplace_back(QPoint(r->left, r->top),
                                                                QPoint(r->right - 1, r->bottom - 1));
    // FALSE would end the enumeration here.
    return TRUE;
}

} // namespace

std::vector<QRect> displayMonitors()
{
    std::vector<QRect> all;
    EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&all));
    return all;
}

} // namespace qorv::platform::windows
