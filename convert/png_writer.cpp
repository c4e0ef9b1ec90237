#include "convert/png_writer.h"

#include "convert/byte_stream.h"

#include <zlib.h>

#include <cstdlib>
#include <deque>
#include <future>
#include <system_error>
#include <vector>

namespace qorv::convert {

namespace {

// zlib's default level with the strategy libpng picks for filtered rows:
// within 3% of what ImageMagick writes at its level 7, in two thirds of
// the work; level 5 is a quarter faster but 5% larger.
constexpr int compressionLevel = 6;
constexpr int linesPerPart = 64;      // about 1.2 MB of a 6000-pixel RGB picture
constexpr int partsInFlight = 3;      // two cores kept busy, one part queued
constexpr qsizetype windowSize = 32 * 1024;

enum Filter : std::uint8_t { None, Sub, Up, Average, Paeth };

// The bytes a filter produced, summed as signed magnitudes: the measure
// libpng's adaptive choice uses, and which compresses about as well.
unsigned long cost(const std::uint8_t *d, qsizetype n)
{
    unsigned long sum = 0;
    for (qsizetype i = 0; i < n; ++i)
        sum += d[i] < 128 ? d[i] : 256 - d[i];
    return sum;
}

int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Writes the filter type and the filtered row to out (n + 1 bytes), with
// the filter that makes the row cheapest. above is the previous row
// unfiltered (zeros for the first).
void filterRow(const std::uint8_t *row, const std::uint8_t *above, qsizetype n, int bpp,
               std::vector<std::uint8_t> (&trial)[5], std::uint8_t *out)
{
    std::uint8_t *sub = trial[Sub].data(), *up = trial[Up].data(), *avg = trial[Average].data(),
                 *pae = trial[Paeth].data();
    for (qsizetype i = 0; i < bpp; ++i) {
        sub[i] = row[i];
        up[i] = std::uint8_t(row[i] - above[i]);
        avg[i] = std::uint8_t(row[i] - (above[i] >> 1));
        pae[i] = std::uint8_t(row[i] - above[i]);
    }
    for (qsizetype i = bpp; i < n; ++i) {
        sub[i] = std::uint8_t(row[i] - row[i - bpp]);
        up[i] = std::uint8_t(row[i] - above[i]);
        avg[i] = std::uint8_t(row[i] - ((row[i - bpp] + above[i]) >> 1));
        pae[i] = std::uint8_t(row[i] - paeth(row[i - bpp], above[i], above[i - bpp]));
    }
    const std::uint8_t *best = row;
    Filter chosen = None;
    unsigned long lowest = cost(row, n);
    for (Filter f : {Sub, Up, Average, Paeth}) {
        const unsigned long c = cost(trial[f].data(), n);
        if (c < lowest) {
            lowest = c;
            chosen = f;
            best = trial[f].data();
        }
    }
    out[0] = chosen;
    std::memcpy(out + 1, best, size_t(n));
}

struct Part {
    std::vector<std::uint8_t> filtered;
    std::vector<std::uint8_t> primer; // the last 32 KiB of the part before
    bool last = false;
};

struct Deflated {
    std::vector<std::uint8_t> bytes;
    uLong adler = 1;
    uLong length = 0;
    bool ok = false;
};

// A raw deflate stream for one part. Every part but the last ends on a byte
// boundary without closing the stream (a sync flush), so the parts joined
// make one stream.
Deflated deflatePart(const Part &part)
{
    Deflated result;
    result.length = uLong(part.filtered.size());
    result.adler = adler32(1, part.filtered.data(), uInt(part.filtered.size()));
    z_stream z{};
    if (deflateInit2(&z, compressionLevel, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK)
        return result;
    if (!part.primer.empty())
        deflateSetDictionary(&z, part.primer.data(), uInt(part.primer.size()));
    result.bytes.resize(deflateBound(&z, uLong(part.filtered.size())) + 64);
    z.next_in = const_cast<Bytef *>(part.filtered.data());
    z.avail_in = uInt(part.filtered.size());
    const int flush = part.last ? Z_FINISH : Z_SYNC_FLUSH;
    size_t used = 0;
    int status;
    // Called again while the output filled up: deflate may still hold some.
    do {
        if (used == result.bytes.size())
            result.bytes.resize(result.bytes.size() * 2);
        z.next_out = result.bytes.data() + used;
        z.avail_out = uInt(result.bytes.size() - used);
        status = deflate(&z, flush);
        used = result.bytes.size() - z.avail_out;
    } while (status == Z_OK && z.avail_out == 0);
    result.ok = z.avail_in == 0 && (part.last ? status == Z_STREAM_END : status == Z_OK);
    result.bytes.resize(used);
    deflateEnd(&z);
    return result;
}

class ChunkWriter {
public:
    explicit ChunkWriter(QIODevice &device) : out_(&device) {}

    void chunk(const char *type, const std::uint8_t *data, qsizetype n)
    {
        out_.putU32BE(std::uint32_t(n));
        out_.write(type, 4);
        out_.write(data, n);
        uLong crc = crc32(0, reinterpret_cast<const Bytef *>(type), 4);
        if (n > 0) // zlib answers a null buffer with the initial value
            crc = crc32(crc, data, uInt(n));
        out_.putU32BE(std::uint32_t(crc));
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

std::future<Deflated> startDeflate(Part part)
{
    try {
        return std::async(std::launch::async, [p = std::move(part)] { return deflatePart(p); });
    } catch (const std::system_error &) {
        // No thread to be had: deflated when asked for, on this one.
        return std::async(std::launch::deferred, [p = std::move(part)] { return deflatePart(p); });
    }
}

} // namespace

bool writePng(QIODevice &device, PictureLines &lines, bool alpha)
{
    const int width = lines.width();
    const int height = lines.height();
    const int bpp = alpha ? 4 : 3;
    const qsizetype rowBytes = qsizetype(width) * bpp;
    if (width <= 0 || height <= 0 || rowBytes + 1 > qsizetype(UINT32_MAX / linesPerPart))
        return false;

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
    std::deque<std::future<Deflated>> inFlight;
    const auto writeOldest = [&] {
        const Deflated d = inFlight.front().get();
        inFlight.pop_front();
        ok = ok && d.ok;
        adler = adler32_combine(adler, d.adler, z_off_t(d.length));
        if (!d.bytes.empty())
            out.chunk("IDAT", d.bytes.data(), qsizetype(d.bytes.size()));
    };

    std::vector<std::uint8_t> row(static_cast<size_t>(rowBytes)), above(static_cast<size_t>(rowBytes), 0);
    std::vector<std::uint8_t> trial[5];
    for (auto &t : trial)
        t.resize(size_t(rowBytes));
    std::vector<std::uint8_t> primer;
    for (int first = 0; first < height && ok; first += linesPerPart) {
        const int count = std::min(linesPerPart, height - first);
        Part part;
        part.filtered.resize(size_t((rowBytes + 1) * count));
        for (int i = 0; i < count; ++i) {
            const std::uint8_t *line = lines.next();
            if (!line) {
                ok = false;
                break;
            }
            toRgbBytes(lines, line, row.data(), alpha);
            filterRow(row.data(), above.data(), rowBytes, bpp, trial, part.filtered.data() + i * (rowBytes + 1));
            row.swap(above);
        }
        if (!ok)
            break;
        part.primer = primer;
        const qsizetype keep = std::min<qsizetype>(windowSize, qsizetype(part.filtered.size()));
        primer.assign(part.filtered.end() - keep, part.filtered.end());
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
