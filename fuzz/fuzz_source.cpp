// libFuzzer harness for one of the source readers that are not Qt image
// handlers, chosen at build time by QORV_FUZZ_SOURCE: 1 netpbm/PAM, 2 icons
// and cursors, 3 TIFF through libtiff, 4 JPEG through libjpeg-turbo. Each
// reads from memory with a small memory limit; whatever a reader accepts
// must be a picture, and a JPEG decoded line by line on the second thread
// must show the same lines as one decoded whole.
#include "convert/conversion_service.h"
#include "convert/icon_reader.h"
#include "convert/jpeg_reader.h"
#include "convert/netpbm_reader.h"
#include "convert/tiff_reader.h"

#include <QBuffer>
#include <QImageReader>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// A quarter of a megapixel: the readers' logic is the same for any size,
// and a header that asks for more is refused before anything is allocated,
// so the fuzzer spends its time on parsing rather than on filling pixels.
constexpr qint64 memoryLimit = 1 << 20;

[[maybe_unused]] void mustBePicture(std::int32_t code, const QImage &image)
{
    if (code == qorv::convert::result::written && image.isNull())
        std::abort();
    if (code != qorv::convert::result::written && code != qorv::convert::result::sourceTooLarge
        && code != qorv::convert::result::unreadableSource)
        std::abort();
}

[[maybe_unused]] void streamedLikeWhole(const QByteArray &file, const QImage &whole)
{
    using namespace qorv::convert;
    JpegDecode outcome = JpegDecode::Unreadable;
    std::unique_ptr<PictureLines> lines = streamJpeg(file, memoryLimit, outcome);
    if (outcome != JpegDecode::Ok || !lines || lines->width() != whole.width() || lines->height() != whole.height())
        std::abort();
    const size_t lineBytes = size_t(whole.width()) * (lines->form() == PixelForm::Grey ? 1 : 4);
    for (int y = 0; y < whole.height(); ++y) {
        const std::uint8_t *line = lines->next();
        if (!line || std::memcmp(line, whole.constScanLine(y), lineBytes) != 0)
            std::abort();
    }
    if (!lines->drain())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    using namespace qorv::convert;
    // Qt's warnings about each refusal stay out of the fuzzer's log; the
    // PNG pictures inside icons go through Qt's reader, held to the limit.
    static const bool quiet = [] {
        QImageReader::setAllocationLimit(int(memoryLimit >> 20));
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        return true;
    }();
    (void)quiet;

    QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&input);
    buffer.open(QIODevice::ReadOnly);
    QImage image;
#if QORV_FUZZ_SOURCE == 1
    mustBePicture(readNetpbm(&buffer, memoryLimit, image), image);
#elif QORV_FUZZ_SOURCE == 2
    mustBePicture(readIcon(&buffer, memoryLimit, image), image);
#elif QORV_FUZZ_SOURCE == 3
    const TiffPicture picture = readTiff(&buffer, memoryLimit);
    mustBePicture(picture.code, picture.image);
#else
    const JpegDecode outcome = decodeJpeg(input, memoryLimit, image);
    if (outcome == JpegDecode::Ok && image.isNull())
        std::abort();
    // Only upright files are streamed by the service; the comparison
    // holds for the others too, since neither path turns the picture.
    if (outcome == JpegDecode::Ok)
        streamedLikeWhole(input, image);
#endif
    return 0;
}
