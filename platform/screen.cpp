/*
 * Moves the pointer through Qt for sources that don't override movePointer().
 */
#include "platform/screen.h"

#include <QCursor>

namespace qorv::platform {

void ScreenSource::movePointer(QPoint to)
{
    QCursor::setPos(to);
}

} // namespace qorv::platform
