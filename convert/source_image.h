// Reading the source picture for a conversion, with the size check that
// keeps a lying or enormous file from exhausting memory.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>

namespace qorv::convert {

struct SourceImage {
    std::int32_t code; // a result code; result::written when image holds the picture
    QImage image;
};

// Finds the format from the content. A source whose declared size needs more
// than memoryLimit bytes is refused before its pixels are allocated.
SourceImage readSource(const QString &path, qint64 memoryLimit);

} // namespace qorv::convert
