#pragma once
// The marks that hide what is under them, mosaic and blur: computed from the
// frozen desktop alone, so that the same pixel comes out whichever part of
// the selection is being repainted.
#include "capture/marks.h"

#include <QImage>
#include <QPainter>

#include <array>

namespace qorv::marks {

// The mark's span within `area`, every block the average of the frozen
// pixels of the whole block, blocks aligned to the span's top-left corner.
void drawMosaic(QPainter &painter, const Mark &m, const QImage &frozen, const QRect &area);

// The mark's span within `area`, a Gaussian blur of the frozen desktop
// (edges extended at the desktop's border).
void drawBlur(QPainter &painter, const Mark &m, const QImage &frozen, const QRect &area);

// The widths of three box blurs in a row that together come close to a
// Gaussian of `sigma`; odd, so that each is centred on its pixel.
std::array<int, 3> gaussianBoxes(double sigma);

// `region` of the frozen desktop blurred by the three boxes: the boxes read
// the pixels around the region too, up to the desktop's border.
QImage boxBlurred(const QImage &frozen, const QRect &region, const std::array<int, 3> &boxes);

} // namespace qorv::marks
