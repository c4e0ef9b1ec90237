// The image conversion service that the converter tab calls: one operation
// per target format, each reading any picture Qt and our own readers can
// read (the format is found from the content's signature first, from the
// file name only for formats without one) and
// writing the destination in that format.
//
// The destination is written to a temporary file beside it and moved into
// place in one step only when complete, so a failed conversion leaves an
// existing destination exactly as it was and leaves no file behind. The
// service never writes into an existing file: a process that holds the old
// destination open keeps reading the old content. Source and destination
// may be the same file.
#pragma once

#include <QString>

#include <cstdint>

namespace qorv::convert {

// Result codes of every operation.
namespace result {
inline constexpr std::int32_t written = 1;
inline constexpr std::int32_t cannotWriteDestination = 0; // missing folder, no permission, a folder, full disk
inline constexpr std::int32_t cannotOpenSource = -1;       // missing, a folder, not readable
inline constexpr std::int32_t sourceTooLarge = -2;         // needs more memory than the limit allows
inline constexpr std::int32_t unreadableSource = -3;       // not a picture we can read
inline constexpr std::int32_t encoderFailed = -4;          // e.g. larger than the format can hold
inline constexpr std::int32_t outOfMemoryEncoding = -6;
inline constexpr std::int32_t badArguments = -7;           // checked before anything is read
} // namespace result

class ConversionService {
public:
    virtual ~ConversionService() = default;

    virtual std::int32_t toSgi(const QString &source, const QString &destination) = 0;
    virtual std::int32_t toPic(const QString &source, const QString &destination) = 0;
    virtual std::int32_t toPcx(const QString &source, const QString &destination) = 0;
    virtual std::int32_t toPbm(const QString &source, const QString &destination) = 0;
    // binary: true writes P5, false plain text P2.
    virtual std::int32_t toPgm(const QString &source, const QString &destination, bool binary) = 0;
    virtual std::int32_t toBmp(const QString &source, const QString &destination) = 0;
    // compress: true writes LZW (lossless), false uncompressed.
    virtual std::int32_t toTif(const QString &source, const QString &destination, bool compress) = 0;
    // bitsPerPixel: 1 black and white, 8 palette or grey, 24 RGB, 32 RGBA.
    virtual std::int32_t toPng(const QString &source, const QString &destination, int bitsPerPixel) = 0;
    // binary: true writes P6, false plain text P3.
    virtual std::int32_t toPpm(const QString &source, const QString &destination, bool binary) = 0;
    // quality and smoothing 0-100.
    virtual std::int32_t toJpg(const QString &source, const QString &destination, bool progressive, int quality,
                               bool optimiseHuffman, int smoothing) = 0;
};

// The real service. memoryLimit bounds the decoded source plus any working
// copy an encoder needs: a source declaring more is refused with
// sourceTooLarge before its pixels are allocated, and an encoder whose copy
// would not fit answers outOfMemoryEncoding. The limit is per call: the
// command line converts several files at once, each on a thread of its
// own calling the same service, and holds one picture per thread. The
// service keeps no state between calls; Qt's allocation limit, which is
// process-wide, is set here, before any thread uses it.
class ImageConversionService final : public ConversionService {
public:
    static constexpr qint64 defaultMemoryLimit = qint64(1536) << 20; // 150 MP at 4 bytes, plus a copy

    explicit ImageConversionService(qint64 memoryLimit = defaultMemoryLimit);

    std::int32_t toSgi(const QString &source, const QString &destination) override;
    std::int32_t toPic(const QString &source, const QString &destination) override;
    std::int32_t toPcx(const QString &source, const QString &destination) override;
    std::int32_t toPbm(const QString &source, const QString &destination) override;
    std::int32_t toPgm(const QString &source, const QString &destination, bool binary) override;
    std::int32_t toBmp(const QString &source, const QString &destination) override;
    std::int32_t toTif(const QString &source, const QString &destination, bool compress) override;
    std::int32_t toPng(const QString &source, const QString &destination, int bitsPerPixel) override;
    std::int32_t toPpm(const QString &source, const QString &destination, bool binary) override;
    std::int32_t toJpg(const QString &source, const QString &destination, bool progressive, int quality,
                       bool optimiseHuffman, int smoothing) override;

private:
    qint64 memoryLimit_;
};

} // namespace qorv::convert
