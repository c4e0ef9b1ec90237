#include "convert/source_formats.h"

#include "convert/byte_stream.h"
#include "convert/image_formats.h"

#include <QBuffer>
#include <QImageReader>

#include <array>
#include <cstdlib>
#include <string_view>

namespace qorv::convert {

namespace {

struct Signature {
    std::string_view bytes; // may hold NUL bytes
    const char *format;
};

using namespace std::string_view_literals;

// Signatures long or distinctive enough that no file of another format
// begins with them.
constexpr std::array signatures = {
    Signature{"\xff\xd8\xff"sv, "jpeg"},
    Signature{"\x89PNG\r\n\x1a\n"sv, "png"},
    Signature{"GIF87a"sv, "gif"},
    Signature{"GIF89a"sv, "gif"},
    Signature{"II*\0"sv, "tiff"},
    Signature{"MM\0*"sv, "tiff"},
    Signature{"II+\0"sv, "tiff"}, // BigTIFF
    Signature{"MM\0+"sv, "tiff"},
    Signature{"\x8aMNG\r\n\x1a\n"sv, "mng"},
    Signature{"icns"sv, "icns"},
    Signature{"/* XPM */"sv, "xpm"},
    Signature{"#define"sv, "xbm"},
    Signature{"BM"sv, "bmp"},
};

bool isNetpbm(const QByteArray &head)
{
    if (head.size() < 3 || head[0] != 'P' || head[1] < '1' || head[1] > '7')
        return false;
    const char next = head[2];
    return next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '#';
}

bool isWebp(const QByteArray &head) { return head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP"; }

// Our own handlers check several header fields, which together are as
// good as a signature.
QByteArray ownFormat(const QByteArray &head)
{
    QByteArray copy = head;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    if (PicHandler::canRead(&buffer))
        return "pic";
    if (SgiHandler::canRead(&buffer))
        return "sgi";
    if (PcxHandler::canRead(&buffer))
        return "pcx";
    return {};
}

QByteArray formatBySuffix(const QString &suffix)
{
    const QString s = suffix.toLower();
    static const QList<std::pair<QStringList, QByteArray>> names = {
        {{"tga", "icb", "vda", "vst"}, "tga"},
        {{"jpg", "jpeg", "jpe", "jfif"}, "jpeg"},
        {{"tif", "tiff"}, "tiff"},
        {{"pbm", "pgm", "ppm", "pnm", "pam"}, "pnm"},
        {{"bmp", "dib"}, "bmp"},
        {{"sgi", "rgb", "rgba", "bw"}, "sgi"},
    };
    for (const auto &[suffixes, format] : names) {
        if (suffixes.contains(s))
            return format;
    }
    const QByteArray asFormat = s.toLatin1();
    return !asFormat.isEmpty() && QImageReader::supportedImageFormats().contains(asFormat) ? asFormat : QByteArray();
}

} // namespace

QByteArray formatBySignature(const QByteArray &head)
{
    for (const Signature &s : signatures) {
        if (QByteArrayView(head).startsWith(QByteArrayView(s.bytes.data(), qsizetype(s.bytes.size()))))
            return s.format;
    }
    if (isNetpbm(head))
        return "pnm";
    if (isWebp(head))
        return "webp";
    return ownFormat(head);
}

bool looksLikeIconFile(const QByteArray &head, qint64 fileSize, int type)
{
    const auto *h = reinterpret_cast<const std::uint8_t *>(head.constData());
    if (head.size() < 6 || u16LE(h) != 0 || int(u16LE(h + 2)) != type)
        return false;
    const int count = int(u16LE(h + 4));
    const qint64 directoryEnd = 6 + 16 * qint64(count);
    if (count == 0)
        return false;
    // Entries beyond the head are not checked: the first few decide.
    for (int i = 0; i < count && 6 + 16 * (i + 1) <= head.size(); ++i) {
        const std::uint8_t *e = h + 6 + 16 * i;
        const qint64 bytes = qint64(u16LE(e + 8)) | qint64(u16LE(e + 10)) << 16;
        const qint64 offset = qint64(u16LE(e + 12)) | qint64(u16LE(e + 14)) << 16;
        if (e[3] != 0 && e[3] != 0xff) // reserved; some writers put 255
            return false;
        if (bytes == 0 || offset < directoryEnd || offset + bytes > fileSize)
            return false;
    }
    return true;
}

namespace {

struct IconEntry {
    qint64 area = 0;
    int bits = 0;
};

// Size and depth from the picture itself (a PNG, or a bitmap without its
// file header) rather than the directory, which says 0 for 256 and often
// nothing about depth.
bool readIconEntry(QIODevice *device, const std::uint8_t *e, IconEntry &out)
{
    const qint64 offset = qint64(u16LE(e + 12)) | qint64(u16LE(e + 14)) << 16;
    if (!device->seek(offset))
        return false;
    const QByteArray raw = device->read(26);
    if (raw.size() < 16)
        return false;
    const auto *p = reinterpret_cast<const std::uint8_t *>(raw.constData());
    if (raw.startsWith("\x89PNG\r\n\x1a\n")) {
        if (raw.size() < 26)
            return false;
        static constexpr int channels[] = {1, 0, 3, 1, 2, 0, 4};
        const int colourType = p[25];
        out.area = qint64(u32BE(p + 16)) * u32BE(p + 20);
        out.bits = colourType <= 6 ? p[24] * channels[colourType] : 0;
        return true;
    }
    const auto s32 = [](const std::uint8_t *q) { return std::int32_t(u16LE(q) | std::uint32_t(u16LE(q + 2)) << 16); };
    const qint64 width = s32(p + 4), height = s32(p + 8); // height counts the mask too
    out.area = std::abs(width) * (std::abs(height) / 2);
    out.bits = int(u16LE(p + 14));
    return true;
}

} // namespace

int largestIconEntry(QIODevice *device)
{
    if (!device->seek(0))
        return -1;
    const QByteArray header = device->read(6);
    if (header.size() != 6)
        return -1;
    const int count = int(u16LE(reinterpret_cast<const std::uint8_t *>(header.constData()) + 4));
    const QByteArray directory = device->read(16 * qint64(count));
    if (directory.size() != 16 * count)
        return -1;
    int best = -1;
    IconEntry bestEntry;
    for (int i = 0; i < count; ++i) {
        IconEntry entry;
        if (!readIconEntry(device, reinterpret_cast<const std::uint8_t *>(directory.constData()) + 16 * i, entry))
            continue;
        if (best < 0 || entry.area > bestEntry.area || (entry.area == bestEntry.area && entry.bits > bestEntry.bits)) {
            best = i;
            bestEntry = entry;
        }
    }
    return best;
}

QList<QByteArray> candidateFormats(const QByteArray &head, qint64 fileSize, const QString &suffix)
{
    QList<QByteArray> formats;
    auto add = [&formats](const QByteArray &format) {
        if (!formats.contains(format))
            formats.append(format);
    };
    if (const QByteArray bySignature = formatBySignature(head); !bySignature.isEmpty())
        add(bySignature);
    // An icon's directory is checked even when the name says icon: Qt's
    // reader takes much for an icon.
    if (const QByteArray byName = formatBySuffix(suffix);
        !byName.isEmpty() && byName != "ico" && byName != "cur")
        add(byName);
    if (looksLikeIconFile(head, fileSize, 1))
        add("ico");
    if (looksLikeIconFile(head, fileSize, 2))
        add("cur");
    add({});
    // Last: a TGA file without the name, when its header is plausible.
    QByteArray copy = head;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    if (TgaHandler::canRead(&buffer))
        add("tga");
    return formats;
}

} // namespace qorv::convert
