#pragma once
// While a long piece of work runs on another thread, the window keeps painting
// and its timers keep firing, but the person sees a busy cursor and clicks and
// keys aimed at the window are dropped, so nothing starts a second run.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace qorv::platform {

class BusyScope : public QObject
{
public:
    explicit BusyScope(QWidget *window);
    ~BusyScope() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> window_;
};

// Runs `work` on a worker thread and returns once it has finished, serving
// the interface meanwhile (with `window` busy as above).
void runWhileBusy(QWidget *window, const std::function<void()> &work);

} // namespace qorv::platform
