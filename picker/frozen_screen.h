#pragma once
// A still picture standing in for the screen: what pick mode reads where the
// desktop tells only our own windows where the pointer is. The pointer and
// the monitors are still the live source's.
#include "platform/screen.h"

namespace qorv {

class FrozenScreen final : public platform::ScreenSource
{
public:
    FrozenScreen(QImage picture, const platform::ScreenSource &live) : picture_(std::move(picture)), live_(live) {}

    QSize size() const override { return picture_.size(); }
    QImage grab(const QRect &region) const override
    {
        const QRect r = region.intersected(picture_.rect());
        return r.isEmpty() ? QImage() : picture_.copy(r);
    }
    QImage grabAll() const override { return picture_; }
    QPoint pointer() const override { return live_.pointer(); }
    std::vector<QRect> monitors() const override { return live_.monitors(); }

private:
    QImage picture_;
    const platform::ScreenSource &live_;
};

} // namespace qorv
