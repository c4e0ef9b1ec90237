// JPEG through libjpeg-turbo directly rather than Qt's writer: Qt always
// halves the colour resolution (4:2:0) and offers neither progressive
// scans, optimised Huffman tables nor smoothing.
#pragma once

#include <QImage>
#include <QIODevice>

namespace qorv::convert {

struct JpegSettings {
    bool progressive = false;
    int quality = 75;       // 0-100; from 90 up colour keeps full resolution (4:4:4)
    bool optimiseHuffman = false;
    int smoothing = 0;      // 0-100
};

enum class JpegOutcome { Written, DeviceFailed, EncoderFailed };

// image must be in a PixelForm; alpha, if any, is ignored.
JpegOutcome writeJpeg(QIODevice &out, const QImage &image, const JpegSettings &settings);

} // namespace qorv::convert
