// libFuzzer harness for one of our image readers, chosen at build time by
// QORV_FUZZ_HANDLER (PcxHandler, SgiHandler, PicHandler or TgaHandler).
// Whatever a reader that has a writer accepts is written back and read
// again, so the writer and the reader of what the writer produces are
// exercised too.
#include "convert/image_formats.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <cstdint>
#include <cstdlib>

using Handler = qorv::convert::QORV_FUZZ_HANDLER;

namespace {

template<typename T>
constexpr bool writesBack = false;
template<typename Codec>
constexpr bool writesBack<qorv::convert::CodecHandler<Codec>> = true;

bool readFrom(QByteArray &bytes, QImage &image)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Handler handler;
    handler.setDevice(&buffer);
    if (!handler.canRead())
        return false;
    const QSize declared = handler.option(QImageIOHandler::Size).toSize();
    if (!handler.read(&image))
        return false;
    // The size the header announced is the size decoded.
    if (image.size() != declared)
        std::abort();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    // Keeps a lying header from spending the fuzzer's memory on pixels, and
    // Qt's warning about each refusal out of the fuzzer's log.
    static const bool limited = [] {
        QImageReader::setAllocationLimit(64);
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        return true;
    }();
    (void)limited;

    QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QImage image;
    if (!readFrom(input, image) || !writesBack<Handler>)
        return 0;

    QByteArray written;
    QBuffer out(&written);
    out.open(QIODevice::WriteOnly);
    Handler writer;
    writer.setDevice(&out);
    if (!writer.write(image))
        std::abort();
    out.close();
    QImage again;
    if (!readFrom(written, again) || again.size() != image.size())
        std::abort();
    return 0;
}
