/*
 * Compresses a picture, pulled line by line from a PictureLines, into a JPEG written to a
 * QIODevice. writeJpeg checks the dimensions and hands over to compress, which installs the error
 * trap and the output buffer, lets setUp fill in the parameters, then feeds one row at a time.
 * libjpeg calls back into the buffer functions whenever output must move to the device. Errors
 * inside libjpeg end in a long jump back to compress, where deviceFailed tells a failed write from
 * an encoding error.
 */
#include "convert/jpeg_writer.h"
#include "convert/vector_state.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>

namespace qorv::convert {

namespace {

// libjpeg reports errors by calling error_exit, which must not return; we
// jump back to writeJpeg. Only C structures live in the frames jumped over.
struct ErrorTrap {
    // Must stay the first member: jumpOut casts libjpeg's pointer to the manager back to the whole
    // struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

struct Destination {
    // First for the same reason: destinationOf casts cinfo->dest back to Destination.
    jpeg_destination_mgr manager;
    QIODevice *device = nullptr;
    bool deviceFailed = false;
    JOCTET buffer[64 * 1024];
};

[[noreturn]] void jumpOut(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorTrap *>(cinfo->err)->jump, 1);
}

void ignoreMessage(j_common_ptr) {}

Destination *destinationOf(j_compress_ptr cinfo) { return reinterpret_cast<Destination *>(cinfo->dest); }

void resetBuffer(j_compress_ptr cinfo)
{
    Destination *d = destinationOf(cinfo);
    d->manager.next_output_byte = d->buffer;
    d->manager.free_in_buffer = sizeof d->buffer;
}

// A short write counts as a failure. The flag is set before ERREXIT because that call does not
// return.
void flushBytes(j_compress_ptr cinfo, size_t count)
{
    Destination *d = destinationOf(cinfo);
    if (count > 0 && d->device->write(reinterpret_cast<const char *>(d->buffer), qint64(count)) != qint64(count)) {
        d->deviceFailed = true;
        ERREXIT(cinfo, JERR_FILE_WRITE);
    }
}

boolean emptyBuffer(j_compress_ptr cinfo)
{
    // libjpeg expects the whole buffer to be written here, whatever free_in_buffer says at that
    // moment.
    flushBytes(cinfo, sizeof destinationOf(cinfo)->buffer);
    resetBuffer(cinfo);
    return TRUE;
}

void finishDestination(j_compress_ptr cinfo)
{
    // Only the used part is left to write: with 65000 of 65536 bytes free, 536 go out.
    flushBytes(cinfo, sizeof destinationOf(cinfo)->buffer - destinationOf(cinfo)->manager.free_in_buffer);
}

void setUp(jpeg_compress_struct &cinfo, const PictureLines &image, const JpegSettings &s)
{
    const bool grey = image.form() == PixelForm::Grey;
    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(image.height());
    cinfo.input_components = grey ? 1 : 4;
    // RGB32 in memory, read straight from the picture's lines.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
#else
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_XRGB;
#endif
    // Needs in_color_space already set, and overwrites the other parameters, so every setting of
    // ours follows it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, s.quality, TRUE);
    if (!grey && s.quality >= 90) {
        for (int c = 0; c < cinfo.num_components; ++c)
            cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    }
    if (s.progressive)
        jpeg_simple_progression(&cinfo);
    cinfo.optimize_coding = s.optimiseHuffman ? TRUE : FALSE;
    cinfo.smoothing_factor = s.smoothing;
    // Dots per metre to dots per inch: 11811 * 0.0254 = 299.9994, rounded to 300. If either result
    // is 0 or exceeds 16 bits, libjpeg's default density stays.
    const long dpiX = std::lround(image.dotsPerMeterX() * 0.0254);
    const long dpiY = std::lround(image.dotsPerMeterY() * 0.0254);
    if (dpiX > 0 && dpiY > 0 && dpiX <= 0xffff && dpiY <= 0xffff) {
        cinfo.density_unit = 1; // dots per inch
        cinfo.X_density = UINT16(dpiX);
        cinfo.Y_density = UINT16(dpiY);
    }
}

// The error handler jumps back into this frame; whatever outlives the jump
// is created before setjmp.
JpegOutcome compress(QIODevice &out, PictureLines &lines, const JpegSettings &settings)
{
    auto destination = std::make_unique<Destination>();
    destination->device = &out;
    destination->manager.init_destination = resetBuffer;
    destination->manager.empty_output_buffer = emptyBuffer;
    destination->manager.term_destination = finishDestination;

    jpeg_compress_struct cinfo{};
    ErrorTrap trap{};
    cinfo.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = jumpOut;
    trap.manager.output_message = ignoreMessage;
    // Zero on the first pass, 1 after jumpOut. The trap is armed before jpeg_create_compress
    // because that call can fail too.
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&cinfo);
        return destination->deviceFailed ? JpegOutcome::DeviceFailed : JpegOutcome::EncoderFailed;
    }
    jpeg_create_compress(&cinfo);
    cinfo.dest = &destination->manager;
    setUp(cinfo, lines, settings);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg takes non-const rows but only reads them.
        JSAMPROW row = const_cast<JSAMPROW>(lines.next());
        // The lines ended early. jpeg_finish_compress would raise an error with rows missing, so
        // the encoder is just destroyed; bytes already flushed remain in the device.
        if (!row) {
            jpeg_destroy_compress(&cinfo);
            return JpegOutcome::EncoderFailed;
        }
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return JpegOutcome::Written;
}

} // namespace

JpegOutcome writeJpeg(QIODevice &out, PictureLines &lines, const JpegSettings &settings)
{
    if (lines.width() > JPEG_MAX_DIMENSION || lines.height() > JPEG_MAX_DIMENSION)
        return JpegOutcome::EncoderFailed;
    clearUpperVectorState();
    return compress(out, lines, settings);
}

} // namespace qorv::convert
