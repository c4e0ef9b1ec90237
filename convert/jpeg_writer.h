// JPEG through libjpeg-turbo directly rather than Qt's writer: Qt always
// halves the colour resolution (4:2:0) and offers neither progressive
// scans, optimised Huffman tables nor smoothing.
#pragma once

#include "convert/picture_lines.h"

#include <QIODevice>

namespace qorv::convert {

struct JpegSettings {
    bool progressive = false;
    int quality = 75;       // 0-100; from 90 up colour keeps full resolution (4:4:4)
    bool optimiseHuffman = false;
    int smoothing = 0;      // 0-100
};

enum class JpegOutcome { Written, DeviceFailed, EncoderFailed };

// Alpha, if any, is ignored. EncoderFailed also when the lines end early.
JpegOutcome writeJpeg(QIODevice &out, PictureLines &lines, const JpegSettings &settings);

} // namespace qorv::convert
