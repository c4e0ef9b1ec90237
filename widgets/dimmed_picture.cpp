/*
 * Blends a veil over a picture in horizontal bands, one async task each, started by the
 * constructor. The caller can go on with other work until image() waits for the bands and hands
 * out the result.
 */
#include "widgets/dimmed_picture.h"

#include <thread>

namespace qorv::platform {
namespace {

// out = veil + pixel * (255 - a) / 255 per channel, with the rounding of Qt's
// source-over blending, so the result matches what QPainter would paint.
void blendRows(const QImage &in, uchar *out, qsizetype outStride, int y0, int y1, quint32 keep, quint32 veil)
{
    const int w = in.width();
    for (int y = y0; y < y1; ++y) {
        const auto *src = reinterpret_cast<const quint32 *>(in.constScanLine(y));
        auto *dst = reinterpret_cast<quint32 *>(out + y * outStride);
        for (int x = 0; x < w; ++x) {
            // Two channels per multiplication, each in its own 16 bits; adding 128 and then the
            // high byte divides by 255 with rounding. Channel 200 with keep 155: 31128, plus 121,
            // shifted by 8 gives 122.
            quint32 rb = (src[x] & 0x00ff00ffu) * keep + 0x00800080u;
            rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
            quint32 ag = ((src[x] >> 8) & 0x00ff00ffu) * keep + 0x00800080u;
            ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
            dst[x] = 0xff000000u | (veil + ((rb | ag) & 0x00ffffffu));
        }
    }
}

} // namespace

DimmedPicture::DimmedPicture(const QImage &picture, QColor veil, int opacity255)
{
    const QImage in = picture.convertToFormat(QImage::Format_RGB32);
    out_ = QImage(in.size(), QImage::Format_RGB32);
    if (in.isNull())
        return;
    const int a = qBound(0, opacity255, 255);
    const quint32 keep = quint32(255 - a);
    const quint32 premultipliedVeil = qPremultiply(qRgba(veil.red(), veil.green(), veil.blue(), a)) & 0x00ffffffu;
    // Taken here, on the caller's thread: the workers only write through it.
    uchar *bits = out_.bits();
    const qsizetype stride = out_.bytesPerLine();
    const int h = in.height();
    const int parts = int(qBound(1u, std::thread::hardware_concurrency(), 4u));
    for (int i = 0; i < parts; ++i) {
        // Bands meet without gaps or overlap: 10 rows in 4 parts split at 0, 2, 5, 7 and 10.
        const int y0 = h * i / parts, y1 = h * (i + 1) / parts;
        work_.push_back(std::async(std::launch::async, [in, bits, stride, y0, y1, keep, premultipliedVeil] {
            blendRows(in, bits, stride, y0, y1, keep, premultipliedVeil);
        }));
    }
}

DimmedPicture::~DimmedPicture()
{
    // The tasks write through a raw pointer into out_, so they must end before it is freed.
    for (auto &w : work_)
        w.wait();
}

const QImage &DimmedPicture::image()
{
    for (auto &w : work_)
        w.get();
    // A future can be read only once; emptying the list lets later calls return at once.
    work_.clear();
    return out_;
}

} // namespace qorv::platform
