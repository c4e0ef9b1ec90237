#pragma once
// Reading the frames a PipeWire video stream hands us: which buffers carry a
// picture, where the pointer is according to the cursor metadata, and copying
// a few pixels out of a frame into an RGB32 image. No PipeWire calls here:
// only the buffer layout, so that scripted buffers can stand in for a stream.
#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <optional>
#include <vector>

struct spa_buffer;

namespace qorv::platform {

// Byte order of a 4-byte pixel in memory, as the video format names it.
enum class PixelLayout { BGRx, BGRA, RGBx, RGBA, xRGB, ARGB, xBGR, ABGR };

// The layout for a negotiated SPA video format, or none for a format we did
// not offer.
std::optional<PixelLayout> pixelLayoutOf(uint32_t spaVideoFormat);
// The SPA video formats we offer, most likely first.
std::vector<uint32_t> offeredVideoFormats();

struct FrameView {
    const uchar *data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    PixelLayout layout = PixelLayout::BGRx;
};

// The picture a buffer carries, or none when it carries only metadata (a
// pointer move), is marked corrupt, is not mapped into our memory or is too
// small for the negotiated size.
std::optional<FrameView> frameOf(const spa_buffer *buffer, QSize size, PixelLayout layout);

// The pointer position, in the stream's pixels, when the buffer's cursor
// metadata holds a valid one.
std::optional<QPoint> cursorOf(const spa_buffer *buffer);

// Room to ask for in the cursor metadata: it must hold a cursor bitmap of
// `side` x `side` 32-bit pixels, or some desktops send no metadata at all.
uint32_t cursorMetaSize(int side);

// The pointer as one monitor's stream last reported it.
struct CursorSighting {
    QRect area;        // the monitor, in screen coordinates
    QSize streamSize;  // its stream's picture size (empty: as the area)
    QPoint position;   // in the stream's pixels
    uint64_t stamp = 0; // larger is later
};

// The pointer in screen coordinates: a monitor may keep reporting a pointer
// that has left it, so the latest sighting on its own monitor wins over any
// sighting outside one.
std::optional<QPoint> pointerFrom(const std::vector<CursorSighting> &sightings);

// One monitor: where it lies in screen coordinates and its latest frame,
// which may be missing or of another size (a scaled monitor).
struct MonitorPicture {
    QRect area;
    std::optional<FrameView> frame;
};

// The screen content of `region` (in screen coordinates) as RGB32, composed
// from every monitor it touches; black where no monitor lies. A null image
// when no monitor with a frame overlaps the region.
QImage composeRegion(const std::vector<MonitorPicture> &monitors, const QRect &region);

} // namespace qorv::platform
