#pragma once
// The monitors' video streams that a screen-sharing session hands us, read
// with libpipewire on a thread of its own. Each stream keeps the latest buffer
// that carries a picture (held, not copied) and the pointer position from its
// cursor metadata; readers take only the pixels they ask for.
#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qorv::platform {

struct StreamPlacement {
    uint32_t node = 0;
    QRect area; // where the monitor lies, in screen coordinates
};

class PipeWireScreens
{
public:
    // Both run on the PipeWire thread: `frameArrived` after a new picture of
    // any monitor is kept, `failed` once when the streams broke or ended.
    PipeWireScreens(std::function<void()> frameArrived, std::function<void()> failed);
    ~PipeWireScreens();
    PipeWireScreens(const PipeWireScreens &) = delete;
    PipeWireScreens &operator=(const PipeWireScreens &) = delete;

    // Connects to the PipeWire remote `fd` (taken over, closed here in any
    // case) and starts one stream per monitor. False when that failed.
    bool start(int fd, const std::vector<StreamPlacement> &monitors);
    // Stops every stream and lets their buffers go.
    void stop();
    bool running() const;

    // `region` in screen coordinates from the latest pictures; see
    // composeRegion.
    QImage grab(const QRect &region) const;
    // The pointer in screen coordinates, from the freshest cursor metadata.
    std::optional<QPoint> pointer() const;
    // Pictures kept so far, per monitor, in the order given to start().
    std::vector<uint64_t> frameCounts() const;

    struct Private;

private:
    std::unique_ptr<Private> d;
};

} // namespace qorv::platform
