// Parts deflated independently must join into one stream that zlib inflates
// to exactly the parts' bytes, whatever blocks libdeflate chose (stored for
// noise or at level 0, fixed codes for tiny parts, dynamic codes for the
// rest, several of them in a long part).
#include "convert/deflate_parts.h"

#include <QRandomGenerator>
#include <QTest>

#include <zlib.h>

#include <memory>
#include <vector>

using namespace qorv::convert;

using Bytes = std::vector<std::uint8_t>;
Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(std::vector<Bytes>)

namespace {

Bytes noise(std::size_t n, quint32 seed)
{
    Bytes b(n);
    QRandomGenerator rng(seed);
    for (auto &v : b)
        v = std::uint8_t(rng.generate());
    return b;
}

// Rows of a smooth picture with some flat stretches: what filtered PNG rows
// look like, compressible but not trivially.
Bytes picture(std::size_t n, quint32 seed)
{
    Bytes b(n);
    QRandomGenerator rng(seed);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = (i / 3000) % 4 == 0 ? 0 : std::uint8_t((i % 97) + rng.bounded(3));
    return b;
}

Bytes text(const char *s) { return Bytes(s, s + std::strlen(s)); }

// Inflates a raw deflate stream; fails the test unless it ends exactly at
// the end of the data.
Bytes inflateAll(const Bytes &stream, std::size_t expectedSize)
{
    Bytes out(expectedSize + 1);
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return {};
    z.next_in = const_cast<Bytef *>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int status = inflate(&z, Z_FINISH);
    const bool whole = status == Z_STREAM_END && z.avail_in == 0;
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    return whole ? out : Bytes{};
}

// A part deflated into a buffer that earlier parts used, as the PNG
// writer reuses its buffers.
std::optional<Bytes> deflated(const Bytes &part, int level, bool last, Bytes &buffer)
{
    const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor *)> c(
        libdeflate_alloc_compressor(level), libdeflate_free_compressor);
    const std::optional<std::size_t> size = deflatePart(c.get(), part.data(), part.size(), last, buffer);
    if (!size)
        return std::nullopt;
    return Bytes(buffer.begin(), buffer.begin() + std::ptrdiff_t(*size));
}

} // namespace

class DeflatePartsTest : public QObject {
    Q_OBJECT

private slots:
    void joinedPartsInflateToTheirBytes_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<std::vector<Bytes>>("parts");
        QTest::newRow("stored blocks, level 0") << 0 << std::vector<Bytes>{noise(70000, 1), noise(100, 2), noise(5, 3)};
        QTest::newRow("noise at level 6") << 6 << std::vector<Bytes>{noise(200000, 4), picture(50000, 5)};
        QTest::newRow("tiny and empty parts") << 6
            << std::vector<Bytes>{text("ab"), Bytes{}, text("x"), text("hello hello hello"), Bytes{}};
        QTest::newRow("long parts of several blocks, level 1")
            << 1 << std::vector<Bytes>{picture(3 << 20, 6), picture(1 << 20, 7)};
        QTest::newRow("long parts, level 6") << 6 << std::vector<Bytes>{picture(2 << 20, 8), picture(2 << 20, 9),
                                                                        picture(1000, 10)};
        // Parts whose streams end at every bit offset of their last byte, so
        // that the stored block after them starts at every offset too.
        std::vector<Bytes> small;
        for (int i = 1; i <= 48; ++i)
            small.push_back(picture(std::size_t(i * 7), quint32(i)));
        QTest::newRow("many small parts") << 6 << small;
        QTest::newRow("one part alone") << 12 << std::vector<Bytes>{picture(300000, 11)};
    }

    void joinedPartsInflateToTheirBytes()
    {
        QFETCH(int, level);
        QFETCH(std::vector<Bytes>, parts);
        Bytes joined, expected, buffer;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const auto d = deflated(parts[i], level, i + 1 == parts.size(), buffer);
            QVERIFY(d.has_value());
            joined.insert(joined.end(), d->begin(), d->end());
            expected.insert(expected.end(), parts[i].begin(), parts[i].end());
        }
        const Bytes inflated = inflateAll(joined, expected.size());
        QCOMPARE(inflated.size(), expected.size());
        QVERIFY(inflated == expected);
    }

    // Walking a damaged stream ends with no answer: never a hang or a read
    // past the data.
    void cutOrDamagedStreamsHaveNoFinalBlock()
    {
        const Bytes source = picture(12000, 12);
        Bytes buffer;
        for (int level : {0, 6}) {
            const auto whole = deflated(source, level, true, buffer);
            QVERIFY(whole.has_value());
            const auto found = findFinalBlock(whole->data(), whole->size());
            QVERIFY(found.has_value());
            QCOMPARE((found->endBit + 7) / 8, whole->size());
            for (std::size_t n = 0; n < whole->size(); ++n)
                QVERIFY2(!findFinalBlock(whole->data(), n), qPrintable(QString("prefix %1").arg(n)));
        }
        const Bytes reservedType{0x07}; // final block of the reserved type 3
        QVERIFY(!findFinalBlock(reservedType.data(), reservedType.size()));
        const Bytes badStoredLength{0x01, 0x05, 0x00, 0x00, 0x00}; // LEN and NLEN disagree
        QVERIFY(!findFinalBlock(badStoredLength.data(), badStoredLength.size()));
    }
};

QTEST_APPLESS_MAIN(DeflatePartsTest)
#include "tst_deflate_parts.moc"
