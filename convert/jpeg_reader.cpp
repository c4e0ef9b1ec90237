#include "convert/jpeg_reader.h"

#include <csetjmp>
#include <memory>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace qorv::convert {

namespace {

struct ReadTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool dataRanOut = false;
};

[[noreturn]] void jumpOut(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ReadTrap *>(cinfo->err)->jump, 1);
}

// Warnings are not printed; the one that matters is remembered.
void noteWarning(j_common_ptr cinfo, int level)
{
    auto *trap = reinterpret_cast<ReadTrap *>(cinfo->err);
    if (level < 0 && trap->manager.msg_code == JWRN_JPEG_EOF)
        trap->dataRanOut = true;
}

// Adobe writes CMYK inverted, which is what libjpeg hands back for such
// files; others store it plain.
void cmykToRgb(const JSAMPLE *in, QRgb *out, int width, bool inverted)
{
    for (int x = 0; x < width; ++x, in += 4) {
        int c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) {
            c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k;
        }
        out[x] = qRgb(c * k / 255, m * k / 255, y * k / 255);
    }
}

// Everything that outlives a jump back to setjmp lives here, created before
// it, so the jump skips no destructor and reads no stale register.
struct DecodeState {
    QImage image;
    std::vector<JSAMPLE> cmykLine;
};

} // namespace

JpegDecode decodeJpeg(const QByteArray &file, qint64 memoryLimit, QImage &out)
{
    jpeg_decompress_struct cinfo{};
    ReadTrap trap{};
    cinfo.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = jumpOut;
    trap.manager.emit_message = noteWarning;
    const auto state = std::make_unique<DecodeState>();
    QImage &image = state->image;
    std::vector<JSAMPLE> &cmykLine = state->cmykLine;
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return JpegDecode::Unreadable;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(file.constData()), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);

    const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    cinfo.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGRX;
#else
    cinfo.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_XRGB;
#endif
    const QImage::Format format = grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
    const qint64 bytes = qint64(cinfo.image_width) * cinfo.image_height * (grey ? 1 : 4);
    if (bytes > memoryLimit) {
        jpeg_destroy_decompress(&cinfo);
        return JpegDecode::TooLarge;
    }
    image = QImage(int(cinfo.image_width), int(cinfo.image_height), format);
    if (image.isNull()) {
        jpeg_destroy_decompress(&cinfo);
        return JpegDecode::TooLarge;
    }
    jpeg_start_decompress(&cinfo);
    if (cmyk)
        cmykLine.resize(size_t(cinfo.output_width) * 4);
    while (cinfo.output_scanline < cinfo.output_height && !trap.dataRanOut) {
        const int y = int(cinfo.output_scanline);
        JSAMPROW row = cmyk ? cmykLine.data() : image.scanLine(y);
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (cmyk)
            cmykToRgb(cmykLine.data(), reinterpret_cast<QRgb *>(image.scanLine(y)), image.width(), cinfo.saw_Adobe_marker);
    }
    // A file that lacks only its end marker still holds every line.
    const bool complete = cinfo.output_scanline == cinfo.output_height && !trap.dataRanOut;
    if (complete) {
        jpeg_finish_decompress(&cinfo);
        image.setDotsPerMeterX(cinfo.density_unit == 1 ? int(cinfo.X_density / 0.0254 + 0.5) : 0);
        image.setDotsPerMeterY(cinfo.density_unit == 1 ? int(cinfo.Y_density / 0.0254 + 0.5) : 0);
    }
    jpeg_destroy_decompress(&cinfo);
    if (!complete)
        return JpegDecode::Unreadable;
    out = image;
    return JpegDecode::Ok;
}

} // namespace qorv::convert
