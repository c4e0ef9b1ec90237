/*
 * Turns a file's first bytes, size and suffix into an ordered list of formats to try. Fixed
 * signatures are compared first, then the netpbm and WebP patterns, then the header checks of the
 * PIC, SGI and PCX handlers; the first match leads the list. The suffix's format, icon directories
 * that hold up, the empty name and TGA follow in that order. Handlers are asked through a buffer
 * over a copy of the head, so the file itself is not touched.
 */
#include "convert/source_formats.h"

#include "convert/byte_stream.h"
#include "convert/image_formats.h"

#include <QBuffer>
#include <QImageReader>

#include <array>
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
    // The third byte must be a blank or the start of a comment, since a P and a digit alone also
    // begin ordinary text.
    if (head.size() < 3 || head[0] != 'P' || head[1] < '1' || head[1] > '7')
        return false;
    const char next = head[2];
    return next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '#';
}

// Bytes 4 to 7 hold a size that differs from file to file, and RIFF alone also begins other kinds
// of file, such as WAV.
bool isWebp(const QByteArray &head) { return head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP"; }

// Our own handlers check several header fields, which together are as
// good as a signature.
QByteArray ownFormat(const QByteArray &head)
{
    QByteArray copy = head;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    // The three checks share one buffer without a rewind, so each depends on the one before
    // leaving the position at the start.
    if (PicHandler::canRead(&buffer))
        return "pic";
    if (SgiHandler::canRead(&buffer))
        return "sgi";
    if (PcxHandler::canRead(&buffer))
        return "pcx";
    return {};
}

// Maps suffixes that differ from the format's name, so JFIF gives jpeg; any other suffix counts
// only if Qt lists a reader of that name, and gives an empty name if not.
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
        // The length is passed along, so the NUL bytes in the TIFF signatures are compared too
        // instead of ending the string.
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
    // Picture data cannot begin inside the directory: with two entries it ends at byte 38, and a
    // smaller offset is refused below.
    const qint64 directoryEnd = 6 + 16 * qint64(count);
    if (count == 0)
        return false;
    // Entries beyond the head are not checked: the first few decide.
    for (int i = 0; i < count && 6 + 16 * (i + 1) <= head.size(); ++i) {
        const std::uint8_t *e = h + 6 + 16 * i;
        // The 32-bit values are put together in 64 bits, so that offset + bytes cannot wrap round
        // and pass the size test.
        const qint64 bytes = qint64(u16LE(e + 8)) | qint64(u16LE(e + 10)) << 16;
        const qint64 offset = qint64(u16LE(e + 12)) | qint64(u16LE(e + 14)) << 16;
        if (e[3] != 0 && e[3] != 0xff) // reserved; some writers put 255
            return false;
        if (bytes == 0 || offset < directoryEnd || offset + bytes > fileSize)
            return false;
    }
    return true;
}

QList<QByteArray> candidateFormats(const QByteArray &head, qint64 fileSize, const QString &suffix)
{
    QList<QByteArray> formats;
    // A repeated format keeps its first, more trusted place.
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
    // The empty name comes after the named candidates, so Qt guesses only once these have failed.
    add({});
    // Last: a TGA file without the name, when its header is plausible.
    QByteArray copy = head;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    // With a TGA suffix the format already stands further up, and this adds nothing.
    if (TgaHandler::canRead(&buffer))
        add("tga");
    return formats;
}

} // namespace qorv::convert
