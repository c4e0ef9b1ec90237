#pragma once
// A timer set by its period in milliseconds; a period of 0 stops it.
#include <QTimer>

namespace qorv::platform {

class PeriodTimer : public QTimer
{
    Q_OBJECT
public:
    explicit PeriodTimer(QObject *parent = nullptr);
    void setPeriod(int ms);
    int period() const { return isActive() ? interval() : 0; }
};

} // namespace qorv::platform
