#include "convert/deflate_parts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

namespace qorv::convert {

namespace {

// Deflate packs its bits least significant first. Past the end the reader
// hands out zeros; the caller checks position() against the size.
class BitReader {
public:
    BitReader(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}

    std::uint32_t peek(int n)
    {
        refill();
        return std::uint32_t(bits_ & ((std::uint64_t(1) << n) - 1));
    }
    void skip(int n)
    {
        bits_ >>= n;
        count_ -= n;
    }
    std::uint32_t take(int n)
    {
        const std::uint32_t v = peek(n);
        skip(n);
        return v;
    }
    std::size_t position() const { return next_ * 8 - std::size_t(count_); }
    void seek(std::size_t bit)
    {
        next_ = bit / 8;
        bits_ = 0;
        count_ = 0;
        if (bit % 8) {
            refill();
            skip(int(bit % 8));
        }
    }
    bool overran() const { return position() > size_ * 8; }

private:
    // At least 32 bits on hand: a code (15) and its extra bits (13), or a
    // stored block's length.
    void refill()
    {
        if (count_ >= 32)
            return;
        if (next_ + 8 <= size_) {
            // Eight bytes at once; those that do not fit whole are read
            // again next time.
            std::uint64_t word;
            std::memcpy(&word, data_ + next_, 8);
            if constexpr (std::endian::native == std::endian::big) {
                std::uint64_t little = 0;
                for (int i = 0; i < 8; ++i)
                    little = little << 8 | (word >> (8 * i) & 0xff);
                word = little;
            }
            bits_ |= word << count_;
            next_ += std::size_t(63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        while (count_ <= 56) {
            const std::uint64_t byte = next_ < size_ ? data_[next_] : 0;
            bits_ |= byte << count_;
            ++next_;
            count_ += 8;
        }
    }

    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t next_ = 0;
    std::uint64_t bits_ = 0;
    int count_ = 0;
};

constexpr int maxCodeBits = 15;

// A canonical Huffman code as a table indexed by the next bits of the
// stream, as many as its longest code has: symbol << 4 | code length, 0
// where no code starts with those bits. Sized by the longest code, since a
// block's codes rarely reach 15 bits and a table is built for every block.
class HuffmanTable {
public:
    bool build(const std::uint8_t *lengths, int symbols)
    {
        std::array<int, maxCodeBits + 1> count{};
        for (int s = 0; s < symbols; ++s)
            ++count[lengths[s]];
        count[0] = 0;
        std::array<std::uint32_t, maxCodeBits + 2> next{};
        std::uint32_t code = 0;
        for (int len = 1; len <= maxCodeBits; ++len) {
            code = (code + std::uint32_t(count[len - 1])) << 1;
            next[len] = code;
            if (next[len] + std::uint32_t(count[len]) > (1u << len))
                return false; // more codes of this length than fit
        }
        bits_ = 1;
        for (int len = 1; len <= maxCodeBits; ++len)
            if (count[len])
                bits_ = len;
        const std::uint32_t size = 1u << bits_;
        std::fill(entries_.begin(), entries_.begin() + size, 0);
        for (int s = 0; s < symbols; ++s) {
            const int len = lengths[s];
            if (len == 0)
                continue;
            const std::uint32_t c = next[len]++;
            std::uint32_t reversed = 0;
            for (int i = 0; i < len; ++i)
                reversed |= ((c >> i) & 1u) << (len - 1 - i);
            for (std::uint32_t r = reversed; r < size; r += 1u << len)
                entries_[r] = std::uint16_t(s << 4 | len);
        }
        return true;
    }

    // The next symbol, or -1 where the bits start no code.
    int decode(BitReader &in) const
    {
        const std::uint16_t e = entries_[in.peek(bits_)];
        if (e == 0)
            return -1;
        in.skip(e & 15);
        return e >> 4;
    }

private:
    std::array<std::uint16_t, 1 << maxCodeBits> entries_{};
    int bits_ = 1;
};

// Extra bits after a length symbol (257-285) and after a distance symbol.
int lengthExtraBits(int symbol)
{
    if (symbol < 265 || symbol == 285)
        return 0;
    return (symbol - 261) / 4;
}
int distanceExtraBits(int symbol) { return symbol < 4 ? 0 : symbol / 2 - 1; }

bool skipSymbols(BitReader &in, const HuffmanTable &literals, const HuffmanTable &distances)
{
    for (;;) {
        if (in.overran())
            return false;
        const int s = literals.decode(in);
        if (s < 0 || s > 285)
            return false;
        if (s < 256)
            continue;
        if (s == 256)
            return true;
        in.take(lengthExtraBits(s));
        const int d = distances.decode(in);
        if (d < 0 || d > 29)
            return false;
        in.take(distanceExtraBits(d));
    }
}

bool readDynamicCodes(BitReader &in, HuffmanTable &literals, HuffmanTable &distances)
{
    const int literalCount = int(in.take(5)) + 257;
    const int distanceCount = int(in.take(5)) + 1;
    const int lengthCodeCount = int(in.take(4)) + 4;
    static constexpr int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::uint8_t lengthCodeLengths[19] = {};
    for (int i = 0; i < lengthCodeCount; ++i)
        lengthCodeLengths[order[i]] = std::uint8_t(in.take(3));
    HuffmanTable lengthCode;
    if (!lengthCode.build(lengthCodeLengths, 19))
        return false;

    std::uint8_t lengths[288 + 32] = {};
    const int total = literalCount + distanceCount;
    for (int i = 0; i < total;) {
        const int s = lengthCode.decode(in);
        int repeat = 0;
        std::uint8_t value = 0;
        if (s < 0)
            return false;
        if (s < 16) {
            lengths[i++] = std::uint8_t(s);
            continue;
        }
        if (s == 16) {
            if (i == 0)
                return false;
            value = lengths[i - 1];
            repeat = 3 + int(in.take(2));
        } else if (s == 17) {
            repeat = 3 + int(in.take(3));
        } else {
            repeat = 11 + int(in.take(7));
        }
        if (i + repeat > total)
            return false;
        while (repeat--)
            lengths[i++] = value;
    }
    return !in.overran() && literals.build(lengths, literalCount) &&
           distances.build(lengths + literalCount, distanceCount);
}

} // namespace

std::optional<FinalBlock> findFinalBlock(const std::uint8_t *data, std::size_t size)
{
    BitReader in(data, size);
    // Tables are large; built once per call rather than per block.
    auto literals = std::make_unique<HuffmanTable>();
    auto distances = std::make_unique<HuffmanTable>();
    for (;;) {
        const std::size_t header = in.position();
        const bool final = in.take(1) != 0;
        const std::uint32_t type = in.take(2);
        if (type == 0) {
            in.seek((in.position() + 7) / 8 * 8);
            const std::uint32_t length = in.take(16);
            const std::uint32_t complement = in.take(16);
            if ((length ^ 0xffffu) != complement)
                return std::nullopt;
            in.seek(in.position() + std::size_t(length) * 8);
        } else if (type == 1) {
            std::uint8_t lengths[288 + 30];
            std::fill(lengths, lengths + 144, 8);
            std::fill(lengths + 144, lengths + 256, 9);
            std::fill(lengths + 256, lengths + 280, 7);
            std::fill(lengths + 280, lengths + 288, 8);
            std::fill(lengths + 288, lengths + 318, 5);
            if (!literals->build(lengths, 288) || !distances->build(lengths + 288, 30) ||
                !skipSymbols(in, *literals, *distances))
                return std::nullopt;
        } else if (type == 2) {
            if (!readDynamicCodes(in, *literals, *distances) || !skipSymbols(in, *literals, *distances))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
        if (in.overran())
            return std::nullopt;
        if (final)
            return FinalBlock{header, in.position()};
    }
}

std::optional<std::size_t> deflatePart(libdeflate_compressor *compressor, const std::uint8_t *data,
                                       std::size_t size, bool last, std::vector<std::uint8_t> &out)
{
    // Room for the empty stored block that ends a part on a byte boundary.
    const std::size_t room = libdeflate_deflate_compress_bound(compressor, size) + 5;
    if (out.size() < room)
        out.resize(room);
    std::size_t used = libdeflate_deflate_compress(compressor, data, size, out.data(), out.size());
    if (used == 0)
        return std::nullopt;
    if (last)
        return used;

    const std::optional<FinalBlock> final = findFinalBlock(out.data(), used);
    if (!final || (final->endBit + 7) / 8 != used)
        return std::nullopt;
    out[final->headerBit / 8] &= std::uint8_t(~(1u << (final->headerBit % 8)));
    // The bits after the last code are padding: zero them, then let the
    // stored block's three header bits use them when there is room.
    const int spare = int(used * 8 - final->endBit);
    out[used - 1] &= std::uint8_t((1u << (8 - spare)) - 1);
    if (spare < 3)
        out[used++] = 0;
    for (std::uint8_t b : {0x00, 0x00, 0xff, 0xff})
        out[used++] = b;
    return used;
}

} // namespace qorv::convert
