#include "convert/png_writer.h"

#include "convert/byte_stream.h"
#include "convert/deflate_parts.h"
#include "convert/vector_state.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <deque>
#include <future>
#include <system_error>
#include <vector>

namespace qorv::convert {

namespace {

// libdeflate's level 6: on photographs and screenshots within 2% of
// ImageMagick's PNG (zlib level 7 with the same adaptive filters) in a
// fifth of zlib's time. Its level 7 costs twice as much on a photograph.
constexpr int compressionLevel = 6;
// Parts are deflated without the end of the part before them as a
// dictionary (libdeflate takes none): a part of about 1 MiB loses little
// (0.2%) to the fresh start, and several parts keep both cores busy while
// little of the picture is held.
constexpr qsizetype bytesPerPart = 1 << 20;
// Of each filtering of a part, the first whole rows of at least this many
// bytes are deflated at level 1 to choose between them.
constexpr std::size_t sampleBytes = 128 << 10;
constexpr int partsInFlight = 3; // two cores kept busy, one part queued

enum Filter : std::uint8_t { None, Sub, Up, Average, Paeth };

std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c)
{
    const int pa = std::abs(int(b) - int(c));
    const int pb = std::abs(int(a) - int(c));
    const int pc = std::abs(int(a) + int(b) - 2 * int(c));
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// A filtered byte's contribution to the row's cost: its magnitude as a
// signed byte, the measure of libpng's adaptive choice.
unsigned magnitude(std::uint8_t d) { return d < 128 ? d : 256u - d; }

// The filter that makes the row cheapest. above is the previous row
// unfiltered (zeros for the first). The four predictions are summed in one
// pass without being stored; only the winner is written afterwards.
Filter cheapestFilter(const std::uint8_t *row, const std::uint8_t *above, qsizetype n, int bpp)
{
    unsigned long none = 0, sub = 0, up = 0, avg = 0, pae = 0;
    for (qsizetype i = 0; i < bpp; ++i) {
        none += magnitude(row[i]);
        sub += magnitude(row[i]);
        up += magnitude(std::uint8_t(row[i] - above[i]));
        avg += magnitude(std::uint8_t(row[i] - (above[i] >> 1)));
        pae += magnitude(std::uint8_t(row[i] - above[i]));
    }
    // In blocks whose sums fit 32 bits (at most 128 a byte): the compiler
    // then widens the vector lanes to 32 bits instead of 64.
    constexpr qsizetype block = qsizetype(1) << 24;
    for (qsizetype from = bpp; from < n; from += block) {
        const qsizetype to = std::min(n, from + block);
        std::uint32_t none32 = 0, sub32 = 0, up32 = 0, avg32 = 0, pae32 = 0;
        for (qsizetype i = from; i < to; ++i) {
            const std::uint8_t x = row[i], a = row[i - bpp], b = above[i], c = above[i - bpp];
            none32 += magnitude(x);
            sub32 += magnitude(std::uint8_t(x - a));
            up32 += magnitude(std::uint8_t(x - b));
            avg32 += magnitude(std::uint8_t(x - ((a + b) >> 1)));
            pae32 += magnitude(std::uint8_t(x - paeth(a, b, c)));
        }
        none += none32;
        sub += sub32;
        up += up32;
        avg += avg32;
        pae += pae32;
    }
    Filter chosen = None;
    unsigned long lowest = none;
    for (auto [f, c] : {std::pair{Sub, sub}, {Up, up}, {Average, avg}, {Paeth, pae}}) {
        if (c < lowest) {
            lowest = c;
            chosen = f;
        }
    }
    return chosen;
}

// Writes the filter type and the filtered row to out (n + 1 bytes).
void filterRow(const std::uint8_t *row, const std::uint8_t *above, qsizetype n, int bpp, std::uint8_t *out)
{
    const Filter f = cheapestFilter(row, above, n, bpp);
    *out++ = f;
    switch (f) {
    case None:
        std::memcpy(out, row, size_t(n));
        return;
    case Sub:
        std::memcpy(out, row, size_t(bpp));
        for (qsizetype i = bpp; i < n; ++i)
            out[i] = std::uint8_t(row[i] - row[i - bpp]);
        return;
    case Up:
        for (qsizetype i = 0; i < n; ++i)
            out[i] = std::uint8_t(row[i] - above[i]);
        return;
    case Average:
        for (qsizetype i = 0; i < bpp; ++i)
            out[i] = std::uint8_t(row[i] - (above[i] >> 1));
        for (qsizetype i = bpp; i < n; ++i)
            out[i] = std::uint8_t(row[i] - ((row[i - bpp] + above[i]) >> 1));
        return;
    case Paeth:
        for (qsizetype i = 0; i < bpp; ++i)
            out[i] = std::uint8_t(row[i] - above[i]);
        for (qsizetype i = bpp; i < n; ++i)
            out[i] = std::uint8_t(row[i] - paeth(row[i - bpp], above[i], above[i - bpp]));
        return;
    }
}

using Compressor = std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor *)>;

// A part's rows filtered twice: each row with its cheapest filter, and
// every row with Up. The cheapest filter of a row ignores what deflate finds
// across rows: where a picture's rows are alike (an enlarged photograph,
// smooth gradients), rows filtered alike repeat each other and compress a
// few per cent better than the mixed choice.
//
// A part goes to a worker thread and comes back deflated; its buffers and
// compressors are then reused for a later part, so that the picture costs
// a few allocations instead of fresh, zeroed pages for every part.
struct Part {
    std::vector<std::uint8_t> adaptive;
    std::vector<std::uint8_t> up;
    std::size_t size = 0;   // bytes of each filtering in use
    std::size_t rowBytes = 0; // filter byte included
    bool last = false;
    Compressor compressor{nullptr, libdeflate_free_compressor};
    Compressor sampler{nullptr, libdeflate_free_compressor};
    // Out: the deflated bytes (the start of deflated), their checksum.
    std::vector<std::uint8_t> deflated;
    std::size_t deflatedSize = 0;
    std::uint32_t adler = 1;
    bool ok = false;
};

// The filtering whose first rows deflate smaller at a fast level.
const std::uint8_t *betterFiltering(Part &part)
{
    const std::size_t rows = (sampleBytes + part.rowBytes - 1) / part.rowBytes;
    const std::size_t n = std::min(part.size, part.rowBytes * rows);
    const auto deflatedSize = [&](const std::uint8_t *data) {
        const std::size_t size =
            libdeflate_deflate_compress(part.sampler.get(), data, n, part.deflated.data(), part.deflated.size());
        return size == 0 ? SIZE_MAX : size;
    };
    const std::size_t room = libdeflate_deflate_compress_bound(part.sampler.get(), n);
    if (part.deflated.size() < room)
        part.deflated.resize(room);
    return deflatedSize(part.up.data()) < deflatedSize(part.adaptive.data()) ? part.up.data()
                                                                              : part.adaptive.data();
}

void upRow(const std::uint8_t *row, const std::uint8_t *above, qsizetype n, std::uint8_t *out)
{
    *out++ = Up;
    for (qsizetype i = 0; i < n; ++i)
        out[i] = std::uint8_t(row[i] - above[i]);
}

Part deflate(Part part)
{
    part.ok = false;
    if (!part.compressor)
        part.compressor.reset(libdeflate_alloc_compressor(compressionLevel));
    if (!part.sampler)
        part.sampler.reset(libdeflate_alloc_compressor(1));
    if (!part.compressor || !part.sampler)
        return part;
    const std::uint8_t *filtered = betterFiltering(part);
    part.adler = libdeflate_adler32(1, filtered, part.size);
    const std::optional<std::size_t> size =
        deflatePart(part.compressor.get(), filtered, part.size, part.last, part.deflated);
    part.deflatedSize = size.value_or(0);
    part.ok = size.has_value();
    return part;
}

class ChunkWriter {
public:
    explicit ChunkWriter(QIODevice &device) : out_(&device) {}

    void chunk(const char *type, const std::uint8_t *data, qsizetype n)
    {
        out_.putU32BE(std::uint32_t(n));
        out_.write(type, 4);
        out_.write(data, n);
        std::uint32_t crc = libdeflate_crc32(0, type, 4);
        if (n > 0)
            crc = libdeflate_crc32(crc, data, size_t(n));
        out_.putU32BE(crc);
    }

    ByteWriter &raw() { return out_; }

private:
    ByteWriter out_;
};

void putU32BE(std::uint8_t *p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

std::future<Part> startDeflate(Part part)
{
    try {
        return std::async(std::launch::async, [p = std::move(part)]() mutable { return deflate(std::move(p)); });
    } catch (const std::system_error &) {
        // No thread to be had: deflated when asked for, on this one.
        return std::async(std::launch::deferred, [p = std::move(part)]() mutable { return deflate(std::move(p)); });
    }
}

} // namespace

bool writePng(QIODevice &device, PictureLines &lines, bool alpha)
{
    clearUpperVectorState();
    const int width = lines.width();
    const int height = lines.height();
    const int bpp = alpha ? 4 : 3;
    const qsizetype rowBytes = qsizetype(width) * bpp;
    if (width <= 0 || height <= 0 || rowBytes + 1 > qsizetype(UINT32_MAX))
        return false;
    const int linesPerPart = int(std::max<qsizetype>(1, bytesPerPart / (rowBytes + 1)));

    ChunkWriter out(device);
    out.raw().write("\x89PNG\r\n\x1a\n", 8);
    std::uint8_t header[13];
    putU32BE(header, std::uint32_t(width));
    putU32BE(header + 4, std::uint32_t(height));
    header[8] = 8;                // bits a sample
    header[9] = alpha ? 6 : 2;    // RGBA or RGB
    header[10] = header[11] = header[12] = 0; // deflate, adaptive filters, not interlaced
    out.chunk("IHDR", header, sizeof header);
    if (lines.dotsPerMeterX() > 0 && lines.dotsPerMeterY() > 0) {
        std::uint8_t density[9];
        putU32BE(density, std::uint32_t(lines.dotsPerMeterX()));
        putU32BE(density + 4, std::uint32_t(lines.dotsPerMeterY()));
        density[8] = 1; // metres
        out.chunk("pHYs", density, sizeof density);
    }

    // The zlib header: deflate, 32 KiB window, default level.
    const std::uint8_t streamHeader[2] = {0x78, 0x9c};
    out.chunk("IDAT", streamHeader, 2);
    uLong adler = 1;
    bool ok = true;
    std::deque<std::future<Part>> inFlight;
    std::vector<Part> spare;
    const auto writeOldest = [&] {
        Part d = inFlight.front().get();
        inFlight.pop_front();
        ok = ok && d.ok;
        adler = adler32_combine(adler, d.adler, z_off_t(d.size));
        if (d.ok && d.deflatedSize > 0)
            out.chunk("IDAT", d.deflated.data(), qsizetype(d.deflatedSize));
        spare.push_back(std::move(d));
    };

    std::vector<std::uint8_t> row(static_cast<size_t>(rowBytes)), above(static_cast<size_t>(rowBytes), 0);
    for (int first = 0; first < height && ok; first += linesPerPart) {
        const int count = std::min(linesPerPart, height - first);
        Part part;
        if (!spare.empty()) {
            part = std::move(spare.back());
            spare.pop_back();
        }
        part.rowBytes = std::size_t(rowBytes + 1);
        part.size = part.rowBytes * std::size_t(count);
        if (part.adaptive.size() < part.size) {
            part.adaptive.resize(part.size);
            part.up.resize(part.size);
        }
        for (int i = 0; i < count; ++i) {
            const std::uint8_t *line = lines.next();
            if (!line) {
                ok = false;
                break;
            }
            toRgbBytes(lines, line, row.data(), alpha);
            filterRow(row.data(), above.data(), rowBytes, bpp, part.adaptive.data() + i * (rowBytes + 1));
            upRow(row.data(), above.data(), rowBytes, part.up.data() + i * (rowBytes + 1));
            row.swap(above);
        }
        if (!ok)
            break;
        part.last = first + count == height;
        if (int(inFlight.size()) == partsInFlight)
            writeOldest();
        inFlight.push_back(startDeflate(std::move(part)));
    }
    while (!inFlight.empty())
        writeOldest();
    if (!ok)
        return false;
    std::uint8_t check[4];
    putU32BE(check, std::uint32_t(adler));
    out.chunk("IDAT", check, 4);
    out.chunk("IEND", nullptr, 0);
    return out.raw().flush();
}

} // namespace qorv::convert
