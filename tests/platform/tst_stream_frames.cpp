// Frames as a screen-sharing stream hands them over: which buffers carry a
// picture, the pointer from the cursor metadata, pixel formats and strides,
// and monitors composed into screen coordinates. Scripted buffers stand in
// for the stream.
#include "platform/wayland/stream_frames.h"

#include <QTest>

#include <spa/buffer/buffer.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/raw.h>

#include <cstring>
#include <vector>

using namespace qorv::platform;

namespace {

// A buffer as PipeWire lays it out: one block of pixel memory described by a
// chunk, and optional header and cursor metadata.
struct ScriptedBuffer {
    std::vector<uchar> memory;
    spa_chunk chunk{};
    spa_data data{};
    spa_meta_header header{};
    std::vector<uchar> cursorMeta;
    std::vector<spa_meta> metas;
    // Points to data and metas, as data points to memory and chunk. A ScriptedBuffer must
    // therefore stay where it was built: the pointers in a copy would still lead into the
    // original.
    spa_buffer buffer{};

    // The stride is in bytes and may exceed width * 4 to give padded rows. Block and chunk both
    // take stride * height: 8 x 4 pixels at stride 32 make 128 bytes.
    ScriptedBuffer(int width, int height, int stride)
        : memory(size_t(stride) * size_t(height), 0)
    {
        chunk.size = uint32_t(memory.size());
        chunk.stride = stride;
        data.type = SPA_DATA_MemFd;
        data.maxsize = uint32_t(memory.size());
        data.data = memory.data();
        data.chunk = &chunk;
        (void)width;
        link();
    }

    // The zeroed block leaves the bitmap offset at 0, which means no cursor picture, only a
    // position. Linking again is needed because the metadata list has to gain an entry for the new
    // bytes.
    void withCursor(uint32_t id, QPoint at)
    {
        cursorMeta.assign(sizeof(spa_meta_cursor), 0);
        auto *c = reinterpret_cast<spa_meta_cursor *>(cursorMeta.data());
        c->id = id;
        c->position = {at.x(), at.y()};
        link();
    }

    // Rebuilds the list from nothing, so it can be called again after a change. The address of
    // metas is taken last, since push_back may move its storage. Changing a field of chunk, data
    // or header needs no new link, as only their addresses are stored.
    void link()
    {
        metas = {{SPA_META_Header, sizeof(header), &header}};
        if (!cursorMeta.empty())
            metas.push_back({SPA_META_Cursor, uint32_t(cursorMeta.size()), cursorMeta.data()});
        buffer.n_metas = uint32_t(metas.size());
        buffer.metas = metas.data();
        buffer.n_datas = 1;
        buffer.datas = &data;
    }

    void setPixel(int x, int y, const uchar bytes[4])
    {
        // At stride 32, pixel (3, 2) starts at byte 2 * 32 + 3 * 4 = 76. Nothing checks the range:
        // x and y must lie within the picture. The bytes go in as given, so their order is the
        // caller's affair.
        std::memcpy(memory.data() + size_t(y) * size_t(chunk.stride) + size_t(x) * 4, bytes, 4);
    }
};

// The bytes of one pixel in memory for each layout, written out by hand from
// the format names: the padding byte holds garbage that must not show.
std::vector<uchar> pixelBytes(PixelLayout l, uchar r, uchar g, uchar b)
{
    const uchar pad = 0x5a;
    // Layouts with alpha share the bytes of their x sibling: the alpha of 0x5a has to be ignored
    // just like padding, and the composed picture has to be opaque.
    switch (l) {
    case PixelLayout::BGRx:
    case PixelLayout::BGRA: return {b, g, r, pad};
    case PixelLayout::RGBx:
    case PixelLayout::RGBA: return {r, g, b, pad};
    case PixelLayout::xRGB:
    case PixelLayout::ARGB: return {pad, r, g, b};
    case PixelLayout::xBGR:
    case PixelLayout::ABGR: return {pad, b, g, r};
    }
    return {};
}

// A frame of `size` in BGRx whose every pixel tells its place.
struct PatternFrame {
    ScriptedBuffer buf;
    // Points into the memory of buf, so the frame has to outlive every picture composed from this
    // view.
    FrameView view;
    PatternFrame(QSize size, uchar blue, int stridePadding = 0)
        : buf(size.width(), size.height(), size.width() * 4 + stridePadding)
    {
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                // In BGRx order this is blue for the frame, green for the row and red for the
                // column, so a composed pixel tells which frame and place it came from. Columns
                // and rows must stay below 256 to be told apart. The 0x77 is padding and must not
                // show.
                const uchar px[4] = {blue, uchar(y), uchar(x), 0x77};
                buf.setPixel(x, y, px);
            }
        // Dereferenced unchecked: an intact buffer of the right size is expected to give a view,
        // which buffers() tests on its own.
        view = *frameOf(&buf.buffer, size, PixelLayout::BGRx);
    }
};

} // namespace

// Needed for the layout and sighting columns below, whose cells are stored as QVariant.
Q_DECLARE_METATYPE(PixelLayout)
Q_DECLARE_METATYPE(QList<CursorSighting>)

class StreamFramesTest : public QObject
{
    Q_OBJECT

private slots:
    void buffers_data()
    {
        // Names the one thing buffers() alters. The text must match a branch there exactly: an
        // unknown name changes nothing, and the row would test an intact buffer.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("picture");
        QTest::newRow("a picture") << QString() << true;
        QTest::newRow("no stride given: rows packed") << "stride 0" << true;
        QTest::newRow("offset beyond the block wraps") << "offset wraps" << true;
        QTest::newRow("pointer move only: no data") << "size 0" << false;
        QTest::newRow("header says corrupt") << "header corrupt" << false;
        QTest::newRow("chunk says corrupt") << "chunk corrupt" << false;
        QTest::newRow("GPU buffer") << "dmabuf" << false;
        QTest::newRow("not mapped") << "unmapped" << false;
        QTest::newRow("stride narrower than a row") << "narrow stride" << false;
        QTest::newRow("block shorter than the picture") << "short block" << false;
    }

    void buffers()
    {
        QFETCH(QString, change);
        QFETCH(bool, picture);
        const QSize size(8, 4);
        ScriptedBuffer b(8, 4, 8 * 4);
        // At most one field differs from a good 8 x 4 buffer of 128 bytes, so a refusal has a
        // single cause. The narrow stride is 28 bytes for rows of 32, and the short block has 127
        // bytes where the picture needs 128.
        if (change == "stride 0")
            b.chunk.stride = 0;
        else if (change == "offset wraps")
            b.chunk.offset = b.data.maxsize; // the offset counts modulo the block
        else if (change == "size 0")
            b.chunk.size = 0;
        else if (change == "header corrupt")
            b.header.flags = SPA_META_HEADER_FLAG_CORRUPTED;
        else if (change == "chunk corrupt")
            b.chunk.flags = SPA_CHUNK_FLAG_CORRUPTED;
        else if (change == "dmabuf")
            b.data.type = SPA_DATA_DmaBuf;
        else if (change == "unmapped")
            b.data.data = nullptr;
        else if (change == "narrow stride")
            b.chunk.stride = 7 * 4;
        else if (change == "short block")
            b.data.maxsize -= 1;
        const std::optional<FrameView> f = frameOf(&b.buffer, size, PixelLayout::BGRx);
        QCOMPARE(f.has_value(), picture);
        if (picture) {
            // The wrapped offset is 128 modulo a block of 128, which is 0, so that row too starts
            // at the first byte. With stride 0 the expected 32 comes from the width: 8 pixels of 4
            // bytes.
            QCOMPARE(f->data, b.memory.data());
            QCOMPARE(f->stride, 32);
            QCOMPARE(QSize(f->width, f->height), size);
        }
    }

    void cursor_data()
    {
        QTest::addColumn<bool>("withMeta");
        QTest::addColumn<uint>("id");
        QTest::addColumn<bool>("known");
        QTest::newRow("valid cursor") << true << 7u << true;
        // Here the metadata is present and holds a position, yet id 0 marks it as not valid, so
        // the position must not be used.
        QTest::newRow("id 0: no pointer information") << true << 0u << false;
        QTest::newRow("no cursor metadata") << false << 0u << false;
    }

    void cursor()
    {
        QFETCH(bool, withMeta);
        QFETCH(uint, id);
        QFETCH(bool, known);
        ScriptedBuffer b(4, 4, 16);
        b.chunk.size = 0; // a pointer move needs no picture
        if (withMeta)
            b.withCursor(id, {123, -4});
        // The position comes back as sent, -4 included. Whether it lies on the monitor is left to
        // pointerFrom, which sees all the monitors.
        const std::optional<QPoint> p = cursorOf(&b.buffer);
        QCOMPARE(p.has_value(), known);
        if (known)
            QCOMPARE(*p, QPoint(123, -4));
        // Room for a 1024 x 1024 cursor bitmap of 32-bit pixels.
        QVERIFY(cursorMetaSize(1024) >= 1024u * 1024u * 4u + sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap));
    }

    void formats_data()
    {
        QTest::addColumn<uint>("spaFormat");
        QTest::addColumn<PixelLayout>("layout");
        QTest::newRow("BGRx") << uint(SPA_VIDEO_FORMAT_BGRx) << PixelLayout::BGRx;
        QTest::newRow("BGRA") << uint(SPA_VIDEO_FORMAT_BGRA) << PixelLayout::BGRA;
        QTest::newRow("RGBx") << uint(SPA_VIDEO_FORMAT_RGBx) << PixelLayout::RGBx;
        QTest::newRow("RGBA") << uint(SPA_VIDEO_FORMAT_RGBA) << PixelLayout::RGBA;
        QTest::newRow("xRGB") << uint(SPA_VIDEO_FORMAT_xRGB) << PixelLayout::xRGB;
        QTest::newRow("ARGB") << uint(SPA_VIDEO_FORMAT_ARGB) << PixelLayout::ARGB;
        QTest::newRow("xBGR") << uint(SPA_VIDEO_FORMAT_xBGR) << PixelLayout::xBGR;
        QTest::newRow("ABGR") << uint(SPA_VIDEO_FORMAT_ABGR) << PixelLayout::ABGR;
    }

    // Every offered format reads back as the same opaque colours, from a
    // frame whose rows are padded.
    void formats()
    {
        QFETCH(uint, spaFormat);
        QFETCH(PixelLayout, layout);
        const std::vector<uint32_t> offered = offeredVideoFormats();
        // A format has to be both offered to the stream and understood on arrival; a layout
        // missing from the offer could never be agreed on.
        QVERIFY(std::find(offered.begin(), offered.end(), spaFormat) != offered.end());
        QCOMPARE(pixelLayoutOf(spaFormat), std::optional<PixelLayout>(layout));

        const QSize size(5, 3);
        // Rows take 32 bytes, of which the picture uses 20. A reader that took the rows as packed
        // would go wrong from the second row on.
        ScriptedBuffer b(5, 3, 5 * 4 + 12);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                b.setPixel(x, y, pixelBytes(layout, uchar(10 + x), uchar(20 + y), uchar(200 + x + y)).data());
        const std::optional<FrameView> f = frameOf(&b.buffer, size, layout);
        QVERIFY(f);
        // The region starts at (1, 1), so each image pixel comes from one column and one row
        // further in. Image (0, 0) is frame (1, 1): red 11, green 21, blue 202. Red, green and
        // blue differ everywhere, so swapped channels would show.
        const QImage img = composeRegion({{QRect(QPoint(0, 0), size), f}}, QRect(1, 1, 4, 2));
        QCOMPARE(img.size(), QSize(4, 2));
        QCOMPARE(img.format(), QImage::Format_RGB32);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                QCOMPARE(img.pixel(x, y), qRgba(10 + x + 1, 20 + y + 1, 200 + x + y + 2, 255));
    }

    // I420 keeps brightness and colour in separate planes, which none of the four-byte layouts can
    // describe. The answer is empty rather than some default layout.
    void unknownFormat() { QVERIFY(!pixelLayoutOf(SPA_VIDEO_FORMAT_I420)); }

    // Two monitors side by side, the second shorter: a region across both
    // and the corner where no monitor lies.
    void monitors()
    {
        // The blue value tells the frames apart: 1 on the left, 2 on the right. The right one also
        // has 16 spare bytes per row, so the two strides differ in kind.
        PatternFrame left({100, 50}, 1), right({60, 40}, 2, 16);
        const std::vector<MonitorPicture> screen{{QRect(0, 0, 100, 50), left.view},
                                                 {QRect(100, 0, 60, 40), right.view}};
        // Columns 95 to 104 cross the seam at 100, and rows 35 to 44 cross the right monitor's
        // lower edge at 40.
        const QImage img = composeRegion(screen, QRect(95, 35, 10, 10));
        QCOMPARE(img.size(), QSize(10, 10));
        for (int y = 35; y < 45; ++y)
            for (int x = 95; x < 105; ++x) {
                // Frame columns restart at each monitor's left edge: screen (102, 38) is column 2
                // of the right frame, qRgb(2, 38, 2). Below it (102, 42) lies on no monitor and is
                // black, while (97, 42) is still on the left one.
                const QRgb want = x < 100 ? qRgb(x, y, 1) : y < 40 ? qRgb(x - 100, y, 2) : qRgb(0, 0, 0);
                QCOMPARE(img.pixel(x - 95, y - 35), want);
            }
        // A monitor without a picture yet shows black; none at all: nothing.
        const QImage half = composeRegion({{QRect(0, 0, 100, 50), left.view}, {QRect(100, 0, 60, 40), {}}},
                                          QRect(98, 0, 4, 1));
        // The region starts at column 98, so pixel 1 is the last column of the left monitor and
        // pixel 2 the first of the one without a picture.
        QCOMPARE(half.pixel(1, 0), qRgb(99, 0, 1));
        QCOMPARE(half.pixel(2, 0), qRgb(0, 0, 0));
        // A null image, not a black one, lets the caller tell "nothing to show" from a dark
        // screen. The next line expects the same for a region beside both monitors, which end at
        // column 160.
        QVERIFY(composeRegion({{QRect(100, 0, 60, 40), {}}}, QRect(98, 0, 4, 1)).isNull());
        QVERIFY(composeRegion(screen, QRect(200, 0, 4, 4)).isNull());
    }

    // A monitor whose stream has twice its size in screen units.
    void scaledMonitor()
    {
        // The 40 x 20 stream covers a monitor of 20 x 10 at (10, 10). Each screen pixel takes the
        // stream pixel at twice its offset, without blending: offset (5, 3) reads (10, 6).
        PatternFrame frame({40, 20}, 3);
        const QImage img = composeRegion({{QRect(10, 10, 20, 10), frame.view}}, QRect(10, 10, 20, 10));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x)
                QCOMPARE(img.pixel(x, y), qRgb(2 * x, 2 * y, 3));
    }

    void pointer_data()
    {
        // Each sighting holds the monitor's place on the screen, the stream's size, the pointer
        // within that stream, and a number that grows with later sightings.
        QTest::addColumn<QList<CursorSighting>>("sightings");
        QTest::addColumn<QPoint>("want");
        const QRect first(0, 0, 1920, 1080), second(1920, 0, 1280, 1024);
        QTest::newRow("one monitor") << QList<CursorSighting>{{first, {1920, 1080}, {830, 330}, 1}}
                                     << QPoint(830, 330);
        // The stream's position counts from its own monitor: 1920 + 4 = 1924. The first monitor's
        // sighting is inside as well, but older.
        QTest::newRow("second monitor: placed by its position")
            << QList<CursorSighting>{{first, {1920, 1080}, {1919, 5}, 1}, {second, {1280, 1024}, {4, 7}, 2}}
            << QPoint(1924, 7);
        // Number 2 is the later one, but -20 is left of its monitor, so the older sighting still
        // holds.
        QTest::newRow("a later sighting outside its monitor loses")
            << QList<CursorSighting>{{first, {1920, 1080}, {1900, 5}, 1}, {second, {1280, 1024}, {-20, 5}, 2}}
            << QPoint(1900, 5);
        // The number decides, not the place in the list: 3 comes first here and still wins over 2.
        QTest::newRow("the later of two inside wins")
            << QList<CursorSighting>{{first, {1920, 1080}, {1900, 5}, 3}, {second, {1280, 1024}, {40, 5}, 2}}
            << QPoint(1900, 5);
        // Halved before the monitor's corner is added: 100 + 300 / 2 = 250, and 101 / 2 = 50.5
        // comes out as 50.
        QTest::newRow("stream twice the monitor's size")
            << QList<CursorSighting>{{QRect(100, 0, 960, 540), {1920, 1080}, {300, 101}, 1}} << QPoint(250, 50);
    }

    void pointer()
    {
        QFETCH(QList<CursorSighting>, sightings);
        QFETCH(QPoint, want);
        const std::optional<QPoint> p = pointerFrom({sightings.begin(), sightings.end()});
        QVERIFY(p);
        QCOMPARE(*p, want);
        // With no sightings the answer is empty, as (0, 0) would be a real place on the screen.
        QVERIFY(!pointerFrom({}));
    }
};

QTEST_GUILESS_MAIN(StreamFramesTest)
#include "tst_stream_frames.moc"
