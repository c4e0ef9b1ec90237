// JPEG decoding through libjpeg-turbo directly. Qt's reader fills whatever a
// cut-short file lacks with grey and calls it a success; we need to tell a
// complete picture from one whose data ran out.
#pragma once

#include <QByteArray>
#include <QImage>

namespace qorv::convert {

enum class JpegDecode { Ok, Unreadable, TooLarge };

// Decodes a whole JPEG file held in memory into Grayscale8 or RGB32 (CMYK is
// turned into RGB). Refuses (Unreadable) a file whose data ends before its
// last line, and (TooLarge) one whose pixels need more than memoryLimit.
JpegDecode decodeJpeg(const QByteArray &file, qint64 memoryLimit, QImage &out);

} // namespace qorv::convert
