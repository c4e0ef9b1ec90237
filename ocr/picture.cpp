#include "ocr/picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace qorv::ocr {
namespace {

// The line height the models read best, from trying 12, 14 and 20 pixel
// text enlarged by 1 to 3: near 26 pixels nothing was misread.
constexpr double 目标行高 = 26.0;
constexpr double 最大倍数 = 3.0;
// Enlarged pictures stay below this many pixels (a whole 4K desktop is read
// as it is rather than enlarged to 75 megapixels).
constexpr double 最多像素 = 24e6;
constexpr int 边距 = 12;

int 底色(const QImage &grey)
{
    std::array<qint64, 256> count{};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ++count[row[x]];
    }
    return int(std::max_element(count.begin(), count.end()) - count.begin());
}

} // namespace

int 文字行高(const QImage &grey)
{
    const int ground = 底色(grey);
    // A row holds text when a pixel in it stands well off the ground; runs of
    // such rows are lines.
    std::vector<int> runs;
    int run = 0;
    for (int y = 0; y <= grey.height(); ++y) {
        bool ink = false;
        if (y < grey.height()) {
            const uchar *row = grey.constScanLine(y);
            for (int x = 0; x < grey.width() && !ink; ++x)
                ink = std::abs(int(row[x]) - ground) > 80;
        }
        if (ink) {
            ++run;
        } else {
            // Rules and frame lines are not text.
            if (run >= 4)
                runs.push_back(run);
            run = 0;
        }
    }
    if (runs.empty())
        return 0;
    std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
    return runs[runs.size() / 2];
}

double 放大倍数(const QImage &grey, double scale)
{
    if (scale >= 2.0)
        return 1.0;
    const int h = 文字行高(grey);
    double f = h > 0 ? 目标行高 / h : 2.0 / std::max(scale, 1.0);
    f = std::clamp(f, 1.0, 最大倍数);
    const double pixels = double(grey.width()) * grey.height();
    if (pixels * f * f > 最多像素)
        f = std::max(1.0, std::sqrt(最多像素 / std::max(pixels, 1.0)));
    return f;
}

QImage 准备识别图(const QImage &picture, double scale, double *倍数)
{
    if (picture.isNull())
        return {};
    QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    // Light text on a dark ground (dark themes, terminals): turned round.
    if (底色(grey) < 128)
        grey.invertPixels();
    const double f = 放大倍数(grey, scale);
    if (倍数)
        *倍数 = f;
    if (f > 1.0)
        grey = grey.scaled(int(std::lround(grey.width() * f)), int(std::lround(grey.height() * f)),
                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Text right at the selection's edge is found more surely with some
    // ground around it.
    QImage framed(grey.width() + 2 * 边距, grey.height() + 2 * 边距, QImage::Format_Grayscale8);
    framed.fill(底色(grey));
    for (int y = 0; y < grey.height(); ++y)
        std::copy_n(grey.constScanLine(y), grey.width(), framed.scanLine(y + 边距) + 边距);
    return framed;
}

} // namespace qorv::ocr
