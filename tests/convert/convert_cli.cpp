// Command-line front to the conversion service for scripts that check its
// output with other decoders and for the benchmark. Not installed.
//
//   qorv_convert_cli [--limit-mib N] <format> <source> <destination> [arguments]
//
// Prints the result code; exits 0 when the call was made, 2 on bad usage.
#include "convert/conversion_service.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <optional>

using qorv::convert::ImageConversionService;

namespace {

// Anything but these four spellings gives no value, so a mistyped flag ends in the usage text
// instead of counting as false. Case matters: "TRUE" is refused.
std::optional<bool> flag(const QString &text)
{
    if (text == "1" || text == "true")
        return true;
    if (text == "0" || text == "false")
        return false;
    return std::nullopt;
}

std::optional<int> number(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// Returns the service's code, or no value when format, argument count and argument types do not
// fit together, in which case no conversion was started. Needs at least three entries in `a`,
// which main checks.
std::optional<std::int32_t> call(ImageConversionService &service, const QStringList &a)
{
    const QString format = a[0].toLower();
    const QString &src = a[1];
    const QString &dst = a[2];
    const QStringList rest = a.mid(3);
    if (rest.isEmpty()) {
        if (format == "sgi") return service.toSgi(src, dst);
        if (format == "pic") return service.toPic(src, dst);
        if (format == "pcx") return service.toPcx(src, dst);
        if (format == "pbm") return service.toPbm(src, dst);
        if (format == "bmp") return service.toBmp(src, dst);
        return std::nullopt;
    }
    if (rest.size() == 1) {
        // Both readings are tried because "1" is a valid flag and a valid number; the format
        // decides which counts. For `png a b 24` the flag is empty and the number 24 is used.
        const std::optional<bool> b = flag(rest[0]);
        const std::optional<int> n = number(rest[0]);
        if (format == "pgm" && b) return service.toPgm(src, dst, *b);
        if (format == "ppm" && b) return service.toPpm(src, dst, *b);
        if (format == "tif" && b) return service.toTif(src, dst, *b);
        if (format == "png" && n) return service.toPng(src, dst, *n);
        return std::nullopt;
    }
    // The order is progressive, quality, optimise, smoothing, and all four must parse: `jpg a b 0
    // 90 1 0` is accepted.
    if (format == "jpg" && rest.size() == 4) {
        const auto progressive = flag(rest[0]);
        const auto quality = number(rest[1]);
        const auto optimise = flag(rest[2]);
        const auto smoothing = number(rest[3]);
        if (progressive && quality && optimise && smoothing)
            return service.toJpg(src, dst, *progressive, *quality, *optimise, *smoothing);
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    qint64 limit = ImageConversionService::defaultMemoryLimit;
    if (args.size() >= 2 && args[0] == "--limit-mib") {
        // Shifting by 20 turns MiB into bytes: 64 becomes 67108864.
        limit = args[1].toLongLong() << 20;
        args = args.mid(2);
    }
    ImageConversionService service(limit);
    const std::optional<std::int32_t> code = args.size() >= 3 ? call(service, args) : std::nullopt;
    // Tests for a missing value, not for a failed conversion: a zero or negative code is still
    // printed, with exit status 0.
    if (!code) {
        std::fprintf(stderr, "usage: qorv_convert_cli [--limit-mib N] <format> <source> <destination> [arguments]\n");
        return 2;
    }
    std::printf("%d\n", *code);
    return 0;
}
