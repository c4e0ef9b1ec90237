#pragma once
// The picture as the engine reads it best: grey, dark text on a light ground,
// with a margin, and screen text of 12-14 pixels enlarged to about twice its
// height. The engine's line finder and its models were made for printed
// pages scanned at 300 dpi; a screen's small text, hinted to the pixel,
// loses its dots and thin strokes there unless it is enlarged first.
#include <QImage>

namespace qorv::ocr {

// How much a picture at `scale` device pixels per logical one is enlarged:
// 1 from 200% up (text of 12 logical pixels is 24 there already), else so
// that the height of its lines of text comes near 26 pixels (at most 3).
double 放大倍数(const QImage &grey, double scale);
// The height of the most common line of text in a grey picture whose ground
// is light, in pixels; 0 when it finds none.
int 文字行高(const QImage &grey);

// `倍数`, when given, learns how much the picture was enlarged.
QImage 准备识别图(const QImage &picture, double scale, double *倍数 = nullptr);

} // namespace qorv::ocr
