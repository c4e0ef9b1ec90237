// JPEG decoding through libjpeg-turbo directly. Qt's reader fills whatever a
// cut-short file lacks with grey and calls it a success; we need to tell a
// complete picture from one whose data ran out.
#pragma once

#include "convert/picture_lines.h"

#include <QByteArray>
#include <QImage>

#include <memory>

namespace qorv::convert {

enum class JpegDecode { Ok, Unreadable, TooLarge };

// Decodes a whole JPEG file held in memory into Grayscale8 or RGB32 (CMYK is
// turned into RGB). Refuses (Unreadable) a file whose data ends before its
// last line, and (TooLarge) one whose pixels need more than memoryLimit.
JpegDecode decodeJpeg(const QByteArray &file, qint64 memoryLimit, QImage &out);

// The same picture line by line, decoded on a second thread a few bands
// ahead of the reader, so only those bands are ever held. The header is
// checked here (Unreadable, TooLarge as above: the limit still counts the
// whole picture); a file cut short or corrupt further on ends the lines
// with null. Null result unless outcome is Ok.
std::unique_ptr<PictureLines> streamJpeg(const QByteArray &file, qint64 memoryLimit, JpegDecode &outcome);

} // namespace qorv::convert
