#pragma once
// What the capture benchmarks share: the real screen with the pointer where
// the benchmark puts it, message boxes and dialogs that answer at once, the
// dimmed layer of the capture in progress, a pause to settle, and the median.
#include "platform/screen.h"
#include "widgets/dialogs.h"
#include "widgets/window.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace qorv {

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The real screen, with the pointer position scripted during a drag so that
// every move lands where the benchmark wants it.
class BenchScreen final : public platform::ScreenSource
{
public:
    std::unique_ptr<platform::ScreenSource> real = platform::makeScreenSource();
    QPoint pointerAt;
    QSize size() const override { return real->size(); }
    QImage grab(const QRect &r) const override { return real->grab(r); }
    QImage grabAll() const override { return real->grabAll(); }
    // Where the build has it (an older one may not).
    void expectGrabAll() { expect(*real); }
    template <typename S>
    static void expect(S &s)
    {
        if constexpr (requires { s.expectGrabAll(); })
            s.expectGrabAll();
    }
    QPoint pointer() const override { return pointerAt; }
};

class SilentMessages final : public platform::MessageBoxes
{
public:
    void show(QWidget *, const QString &, const QString &) override {}
};

class NoDialogs final : public platform::FileDialogs
{
public:
    bool show(QWidget *, platform::FileDialog &) override { return false; }
};

// Lets the window system and the program settle for `ms` milliseconds.
inline void settle(qint64 ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

inline platform::Window *overlay()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QString::fromUtf8("窗口_截屏") && w->isVisible())
            return static_cast<platform::Window *>(w);
    return nullptr;
}

} // namespace qorv
