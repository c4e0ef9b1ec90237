// Reading the source picture for a conversion, with the size check that
// keeps a lying or enormous file from exhausting memory.
#pragma once

#include "convert/picture_lines.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

namespace qorv::convert {

struct SourceImage {
    std::int32_t code; // a result code; result::written when image or lines hold the picture
    QImage image;
    // Set instead of image when the caller takes lines and the source is a
    // JPEG file stored upright: its lines are decoded as they are read, and
    // a file cut short shows only there.
    std::unique_ptr<PictureLines> lines;
};

// Finds the format from the content's signature, else from the file's
// suffix (candidateFormats()); a format that cannot read the file gives way
// to the next likely one. A source whose declared size needs more than
// memoryLimit bytes is refused before its pixels are allocated.
SourceImage readSource(const QString &path, qint64 memoryLimit, bool takesLines = false);

// Qt's decoders (and ours) refuse to allocate beyond memoryLimit, whatever
// their headers claim; the limit is process-wide and in whole MiB.
void useAllocationLimit(qint64 memoryLimit);

// Loads every image format plugin Qt finds, on the calling thread. Qt
// loads a plugin when a format first needs it; for a run that then reads
// and writes on several threads, call this first.
void loadImageFormatPlugins();

} // namespace qorv::convert
