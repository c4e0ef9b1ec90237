// Buffered byte access over a QIODevice for the PCX, SGI and PIC handlers.
// Readers never trust a length from a file: every read reports whether the
// bytes were really there, so a truncated or lying file ends the decode
// instead of reading past the data.
#pragma once

#include <QIODevice>

#include <array>
#include <cstdint>
#include <cstring>

namespace qorv::convert {

class ByteReader {
public:
    explicit ByteReader(QIODevice *device) : device_(device) {}

    // Next byte, or -1 when the data has run out.
    int next()
    {
        if (pos_ == end_ && !refill())
            return -1;
        return buffer_[pos_++];
    }

    bool read(void *dst, qsizetype n)
    {
        auto *out = static_cast<std::uint8_t *>(dst);
        while (n > 0) {
            if (pos_ == end_ && !refill())
                return false;
            const qsizetype take = std::min<qsizetype>(n, end_ - pos_);
            std::memcpy(out, buffer_.data() + pos_, size_t(take));
            pos_ += take;
            out += take;
            n -= take;
        }
        return true;
    }

    // Absolute position in the device; only for random-access devices.
    bool seek(qint64 position)
    {
        pos_ = end_ = 0;
        return !device_->isSequential() && device_->seek(position);
    }

private:
    bool refill()
    {
        const qint64 got = device_->read(reinterpret_cast<char *>(buffer_.data()), qint64(buffer_.size()));
        pos_ = 0;
        end_ = got > 0 ? qsizetype(got) : 0;
        return end_ > 0;
    }

    QIODevice *device_;
    std::array<std::uint8_t, 64 * 1024> buffer_{};
    qsizetype pos_ = 0;
    qsizetype end_ = 0;
};

// Collects small writes into large device writes and remembers the first
// failure, so an encoder can check once at the end.
class ByteWriter {
public:
    explicit ByteWriter(QIODevice *device) : device_(device) {}
    ~ByteWriter() { flush(); }
    ByteWriter(const ByteWriter &) = delete;
    ByteWriter &operator=(const ByteWriter &) = delete;

    void put(std::uint8_t b)
    {
        if (used_ == buffer_.size())
            flush();
        buffer_[used_++] = b;
    }

    void write(const void *src, qsizetype n)
    {
        const auto *in = static_cast<const std::uint8_t *>(src);
        while (n > 0) {
            if (used_ == buffer_.size())
                flush();
            const qsizetype take = std::min<qsizetype>(n, qsizetype(buffer_.size() - used_));
            std::memcpy(buffer_.data() + used_, in, size_t(take));
            used_ += size_t(take);
            in += take;
            n -= take;
        }
    }

    void putU16LE(unsigned v) { put(v & 0xff); put((v >> 8) & 0xff); }
    void putU16BE(unsigned v) { put((v >> 8) & 0xff); put(v & 0xff); }
    void putU32BE(std::uint32_t v) { putU16BE(v >> 16); putU16BE(v & 0xffff); }

    bool flush()
    {
        if (used_ > 0 && ok_)
            ok_ = device_->write(reinterpret_cast<const char *>(buffer_.data()), qint64(used_)) == qint64(used_);
        used_ = 0;
        return ok_;
    }

    // Position that the next put() will land on.
    qint64 position() const { return device_->pos() + qint64(used_); }

    bool seek(qint64 position) { return flush() && (ok_ = device_->seek(position)); }

    bool ok() const { return ok_; }

private:
    QIODevice *device_;
    std::array<std::uint8_t, 64 * 1024> buffer_{};
    size_t used_ = 0;
    bool ok_ = true;
};

// Eight bytes at p as one word, for scanning a row eight bytes at a time.
inline std::uint64_t load64(const std::uint8_t *p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Whether any of the eight bytes of v is zero.
inline bool hasZeroByte(std::uint64_t v)
{
    return ((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull) != 0;
}

inline unsigned u16LE(const std::uint8_t *p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }
inline unsigned u16BE(const std::uint8_t *p) { return unsigned(p[0]) << 8 | unsigned(p[1]); }
inline std::uint32_t u32BE(const std::uint8_t *p) { return std::uint32_t(u16BE(p)) << 16 | u16BE(p + 2); }

} // namespace qorv::convert
