/*
 * Runs a precise timer; setting a period restarts the count, zero or less stops it.
 */
#include "widgets/period_timer.h"

namespace qorv::platform {

PeriodTimer::PeriodTimer(QObject *parent)
    : QTimer(parent)
{
    setTimerType(Qt::PreciseTimer);
}

void PeriodTimer::setPeriod(int ms)
{
    if (ms <= 0)
        stop();
    else
        start(ms);
}

} // namespace qorv::platform
