// Screen pixels and pointer position from the screen device context, in
// physical pixels: the program is per-monitor DPI aware (its manifest says
// so), so neither GDI nor GetCursorPos scales coordinates behind our back.
// The screen is the virtual screen of every monitor, counted from the
// primary monitor's corner, so monitors left of or above it have negative
// coordinates. Only the region asked for is copied.
#include "platform/windows/screen.h"

#include "platform/windows/monitor_changes.h"
#include "platform/windows/monitors.h"

#include <QCursor>
#include <QRegion>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace qorv::platform {
namespace {

// Releases what GetDC and friends hand out, on every path.
struct ScreenDC {
    HDC dc = GetDC(nullptr);
    ~ScreenDC() { if (dc) ReleaseDC(nullptr, dc); }
};
struct MemoryDC {
    HDC dc;
    explicit MemoryDC(HDC like) : dc(CreateCompatibleDC(like)) {}
    ~MemoryDC() { if (dc) DeleteDC(dc); }
};
struct Bitmap {
    HBITMAP bitmap = nullptr;
    ~Bitmap() { if (bitmap) DeleteObject(bitmap); }
};

class GdiScreen final : public ScreenSource
{
public:
    GdiScreen() { windows::followDisplayChanges(); }

    QSize size() const override { return desktop().size(); }

    QRect desktop() const override
    {
        return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    }

    std::vector<QRect> monitors() const override
    {
        std::vector<QRect> all = windows::displayMonitors();
        if (all.empty())
            return ScreenSource::monitors();
        return all;
    }

    QImage grab(const QRect &region) const override
    {
        const QRect r = region.intersected(desktop());
        if (r.isEmpty())
            return {};
        ScreenDC screen;
        if (!screen.dc)
            return {};
        MemoryDC memory(screen.dc);
        if (!memory.dc)
            return {};
        // A top-down 32-bit section: its memory is laid out as Format_RGB32.
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = r.width();
        info.bmiHeader.biHeight = -r.height();
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void *bits = nullptr;
        Bitmap section;
        section.bitmap = CreateDIBSection(screen.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!section.bitmap || !bits)
            return {};
        const HGDIOBJ previous = SelectObject(memory.dc, section.bitmap);
        // CAPTUREBLT: layered windows are part of what the person sees.
        const BOOL copied = BitBlt(memory.dc, 0, 0, r.width(), r.height(), screen.dc, r.x(), r.y(),
                                   SRCCOPY | CAPTUREBLT);
        GdiFlush();
        SelectObject(memory.dc, previous);
        if (!copied)
            return {};
        QImage out(r.size(), QImage::Format_RGB32);
        const auto *src = static_cast<const uchar *>(bits);
        const qsizetype stride = qsizetype(r.width()) * 4;
        for (int y = 0; y < r.height(); ++y) {
            // GDI leaves the fourth byte zero; an RGB32 pixel's top byte is 0xff.
            auto *line = reinterpret_cast<quint32 *>(out.scanLine(y));
            std::memcpy(line, src + y * stride, size_t(stride));
            for (int x = 0; x < r.width(); ++x)
                line[x] |= 0xff000000u;
        }
        blackenGaps(out, r);
        return out;
    }

    QPoint pointer() const override
    {
        POINT p{};
        return GetCursorPos(&p) ? QPoint(p.x, p.y) : QCursor::pos();
    }

    void movePointer(QPoint to) override
    {
        if (!SetCursorPos(to.x(), to.y()))
            QCursor::setPos(to);
    }

    // Pick mode and a capture put windows on the monitors: on each as the
    // system has it now, at its scale, also where no message told Qt of a
    // monitor that came or went.
    void hold() override { windows::bringQtScreensUpToDate(); }

private:
    // Where monitors of different sizes leave parts of the virtual screen
    // that none shows, what GDI hands back there is not defined: black, as
    // nothing is shown there.
    void blackenGaps(QImage &out, const QRect &r) const
    {
        QRegion gaps(r);
        for (const QRect &m : monitors()) {
            if (m.contains(r))
                return; // the usual case: the region lies on one monitor
            gaps -= m;
        }
        for (QRect g : gaps) {
            g.translate(-r.topLeft());
            for (int y = g.top(); y <= g.bottom(); ++y) {
                auto *line = reinterpret_cast<quint32 *>(out.scanLine(y));
                std::fill(line + g.left(), line + g.right() + 1, 0xff000000u);
            }
        }
    }
};

} // namespace

std::unique_ptr<ScreenSource> makeGdiScreen()
{
    return std::make_unique<GdiScreen>();
}

} // namespace qorv::platform
