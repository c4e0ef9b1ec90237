#pragma once
// The one renderer of marks: the dimmed screen's selection, the saved file,
// the clipboard copy and the pinned picture all come from it, so what leaves
// the capture is what was shown, pixel for pixel.
#include "capture/marks.h"

#include <QImage>
#include <QRect>

#include <vector>

namespace qorv::marks {

// Brings `dirty` (device pixels of the frozen desktop) of `target` up to
// date: the frozen pixels there first, then every mark that reaches into it,
// in list order, clipped to `dirty` and to `selection`; nothing outside the
// selection is touched. `target`'s pixel (0, 0) is the desktop's pixel
// `origin`, whatever device pixel ratio `target` carries. Mosaic and blur
// are computed from `frozen` (the whole frozen desktop) alone, never from
// other marks, and come out the same whatever `dirty` is.
void render(QImage &target, QPoint origin, const QRect &dirty, const QRect &selection, const QImage &frozen,
            const std::vector<Mark> &marks);

// The selection as it leaves the capture: its frozen pixels with the marks
// drawn over them, clipped to it.
QImage rendered(const QImage &frozen, const QRect &selection, const std::vector<Mark> &marks);

// A blur is kept once computed, so that pointer moves over it repaint by
// copying; the kept ones are bounded (64 MiB) but outlive the capture.
// Frees them: call it when the capture ends.
void forgetBlurs();

} // namespace qorv::marks
