#include "convert/jpeg_reader.h"

#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <mutex>
#include <thread>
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

int dotsPerMeter(const jpeg_decompress_struct &cinfo, UINT16 density)
{
    return cinfo.density_unit == 1 ? int(density / 0.0254 + 0.5) : 0;
}

// One decode, step by step. Every step that calls libjpeg sets its own jump
// target and keeps no C++ object with a destructor in its frame, so an error
// deep inside libjpeg lands back in that step and skips nothing.
class JpegDecoder {
public:
    explicit JpegDecoder(const QByteArray &file) : file_(file)
    {
        cinfo_.err = jpeg_std_error(&trap_.manager);
        trap_.manager.error_exit = jumpOut;
        trap_.manager.emit_message = noteWarning;
    }
    // Safe on a structure never created: libjpeg then has nothing to free.
    ~JpegDecoder() { jpeg_destroy_decompress(&cinfo_); }
    JpegDecoder(const JpegDecoder &) = delete;
    JpegDecoder &operator=(const JpegDecoder &) = delete;

    JpegDecode readHeader(qint64 memoryLimit)
    {
        if (setjmp(trap_.jump))
            return JpegDecode::Unreadable;
        jpeg_create_decompress(&cinfo_);
        jpeg_mem_src(&cinfo_, reinterpret_cast<const unsigned char *>(file_.constData()),
                     static_cast<unsigned long>(file_.size()));
        jpeg_read_header(&cinfo_, TRUE);
        grey_ = cinfo_.jpeg_color_space == JCS_GRAYSCALE;
        cmyk_ = cinfo_.jpeg_color_space == JCS_CMYK || cinfo_.jpeg_color_space == JCS_YCCK;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        cinfo_.out_color_space = grey_ ? JCS_GRAYSCALE : cmyk_ ? JCS_CMYK : JCS_EXT_BGRX;
#else
        cinfo_.out_color_space = grey_ ? JCS_GRAYSCALE : cmyk_ ? JCS_CMYK : JCS_EXT_XRGB;
#endif
        const qint64 bytes = qint64(cinfo_.image_width) * cinfo_.image_height * (grey_ ? 1 : 4);
        return bytes > memoryLimit ? JpegDecode::TooLarge : JpegDecode::Ok;
    }

    int width() const { return int(cinfo_.image_width); }
    int height() const { return int(cinfo_.image_height); }
    bool grey() const { return grey_; }
    int dotsPerMeterX() const { return dotsPerMeter(cinfo_, cinfo_.X_density); }
    int dotsPerMeterY() const { return dotsPerMeter(cinfo_, cinfo_.Y_density); }

    bool start()
    {
        if (setjmp(trap_.jump))
            return false;
        jpeg_start_decompress(&cinfo_);
        if (cmyk_)
            cmykLine_.resize(size_t(cinfo_.output_width) * 4);
        return true;
    }

    // The next count lines into rows stride bytes apart; false when the
    // data is corrupt or ran out.
    bool read(std::uint8_t *first, qsizetype stride, int count)
    {
        if (setjmp(trap_.jump))
            return false;
        for (int i = 0; i < count && !trap_.dataRanOut; ++i) {
            std::uint8_t *line = first + i * stride;
            JSAMPROW row = cmyk_ ? cmykLine_.data() : line;
            if (jpeg_read_scanlines(&cinfo_, &row, 1) != 1)
                return false;
            if (cmyk_)
                cmykToRgb(cmykLine_.data(), reinterpret_cast<QRgb *>(line), width(), cinfo_.saw_Adobe_marker);
        }
        return !trap_.dataRanOut;
    }

    // After the last line. A file that lacks only its end marker still
    // holds every line.
    bool finish()
    {
        if (trap_.dataRanOut || cinfo_.output_scanline != cinfo_.output_height)
            return false;
        if (setjmp(trap_.jump))
            return false;
        jpeg_finish_decompress(&cinfo_);
        return true;
    }

private:
    QByteArray file_;
    jpeg_decompress_struct cinfo_{};
    ReadTrap trap_{};
    bool grey_ = false;
    bool cmyk_ = false;
    std::vector<JSAMPLE> cmykLine_;
};

// Lines decoded on a worker thread into a ring of bands; the reader hands
// a band back once it has moved past it.
class JpegLines final : public PictureLines {
public:
    static constexpr int bandLines = 32;
    static constexpr int bands = 4;

    explicit JpegLines(std::unique_ptr<JpegDecoder> decoder) : decoder_(std::move(decoder))
    {
        const JpegDecoder &d = *decoder_;
        describe(d.width(), d.height(), d.grey() ? PixelForm::Grey : PixelForm::Rgb, d.dotsPerMeterX(),
                 d.dotsPerMeterY());
        stride_ = qsizetype(width()) * (d.grey() ? 1 : 4);
        ring_.resize(size_t(stride_) * bandLines * bands);
        worker_ = std::thread([this] { decode(); });
    }

    ~JpegLines() override
    {
        {
            const std::lock_guard lock(mutex_);
            cancelled_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }

    const std::uint8_t *next() override
    {
        // Once a band, and whenever the reader catches up with the worker.
        if ((y_ % bandLines == 0 || y_ >= ready_) && !waitFor(y_))
            return nullptr;
        return lineAt(y_++);
    }

    bool drain() override
    {
        while (y_ < height())
            if (!next())
                return false;
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return done_; });
        return !failed_;
    }

private:
    std::uint8_t *lineAt(int y) { return ring_.data() + qsizetype(y % (bandLines * bands)) * stride_; }

    // Hands back every band above line y and waits until y is decoded.
    bool waitFor(int y)
    {
        std::unique_lock lock(mutex_);
        released_ = y - y % bandLines;
        changed_.notify_all();
        changed_.wait(lock, [&] { return decoded_ > y || failed_; });
        ready_ = decoded_;
        return decoded_ > y;
    }

    void decode()
    {
        bool ok = decoder_->start();
        for (int y = 0; ok && y < height(); y += bandLines) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return cancelled_ || y + bandLines - released_ <= bandLines * bands; });
                if (cancelled_)
                    break;
            }
            const int count = std::min(bandLines, height() - y);
            ok = decoder_->read(lineAt(y), stride_, count);
            if (ok) {
                const std::lock_guard lock(mutex_);
                decoded_ = y + count;
            }
            changed_.notify_all();
        }
        ok = ok && decoded_ == height() && decoder_->finish();
        {
            const std::lock_guard lock(mutex_);
            failed_ = !ok;
            done_ = true;
        }
        changed_.notify_all();
    }

    std::unique_ptr<JpegDecoder> decoder_;
    qsizetype stride_ = 0;
    std::vector<std::uint8_t> ring_;
    int y_ = 0;     // next line handed out; reader only
    int ready_ = 0; // lines known decoded; reader only

    std::mutex mutex_;
    std::condition_variable changed_;
    int decoded_ = 0;  // lines the worker finished
    int released_ = 0; // lines the reader is done with
    bool failed_ = false;
    bool done_ = false;
    bool cancelled_ = false;
    std::thread worker_;
};

} // namespace

JpegDecode decodeJpeg(const QByteArray &file, qint64 memoryLimit, QImage &out)
{
    JpegDecoder decoder(file);
    const JpegDecode header = decoder.readHeader(memoryLimit);
    if (header != JpegDecode::Ok)
        return header;
    QImage image(decoder.width(), decoder.height(), decoder.grey() ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (image.isNull())
        return JpegDecode::TooLarge;
    if (!decoder.start() || !decoder.read(image.bits(), image.bytesPerLine(), image.height()) || !decoder.finish())
        return JpegDecode::Unreadable;
    image.setDotsPerMeterX(decoder.dotsPerMeterX());
    image.setDotsPerMeterY(decoder.dotsPerMeterY());
    out = image;
    return JpegDecode::Ok;
}

std::unique_ptr<PictureLines> streamJpeg(const QByteArray &file, qint64 memoryLimit, JpegDecode &outcome)
{
    auto decoder = std::make_unique<JpegDecoder>(file);
    outcome = decoder->readHeader(memoryLimit);
    if (outcome != JpegDecode::Ok)
        return nullptr;
    return std::make_unique<JpegLines>(std::move(decoder));
}

} // namespace qorv::convert
