// Screen pixels and pointer position from the screen device context, in
// physical pixels: Qt makes the process per-monitor DPI aware, so neither
// GDI nor GetCursorPos scales coordinates behind our back. Only the region
// asked for is copied.
#include "platform/screen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <windows.h>

#include <cstring>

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
    QSize size() const override
    {
        // The primary monitor: its top left corner is (0, 0) of the screen.
        return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }

    QImage grab(const QRect &region) const override
    {
        const QRect r = region.intersected(QRect(QPoint(0, 0), size()));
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
};

} // namespace

std::unique_ptr<ScreenSource> makeScreenSource()
{
    return std::make_unique<GdiScreen>();
}

} // namespace qorv::platform
