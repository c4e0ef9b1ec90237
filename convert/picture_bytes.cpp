/*
 * Encodes a picture into a byte array by running the PNG or JPEG writer on an in-memory buffer.
 */
#include "convert/picture_bytes.h"

#include "convert/jpeg_writer.h"
#include "convert/picture_lines.h"
#include "convert/png_writer.h"

#include <QBuffer>

namespace qorv::convert {

QByteArray pictureBytes(const QImage &picture, const QByteArray &format)
{
    if (picture.isNull())
        return {};
    // Opaque RGB lines: a screenshot has no transparency to keep.
    ImageLines lines(picture.convertToFormat(QImage::Format_RGB32));
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    // Stays false for a format that matches neither name, which leads to the empty result.
    bool written = false;
    if (format == "png") {
        written = writePng(out, lines, false);
    } else if (format == "jpg") {
        JpegSettings settings;
        settings.quality = 95;
        settings.optimiseHuffman = true;
        written = writeJpeg(out, lines, settings) == JpegOutcome::Written;
    }
    // A writer that fails midway may already have put bytes in the buffer, so they are dropped
    // instead of returned.
    return written ? bytes : QByteArray();
}

} // namespace qorv::convert
