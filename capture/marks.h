#pragma once
// The marks a person draws on a selection before it leaves the capture: plain
// values in the frozen desktop's device pixels (the coordinates the selection
// is kept in), so that they stay editable objects until the picture is
// rendered for a file, the clipboard or a pin, and so that one renderer
// (mark_render.h) draws the overlay and every output alike.
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

namespace qorv::marks {

enum class Kind { Rectangle, Ellipse, Arrow, Line, Pen, Marker, Text, Step, Mosaic, Blur };

// How a mark looks. Widths and font sizes are logical units: the mark's
// `scale` (device pixels per logical unit of the monitor it was drawn on)
// turns them into device pixels, so that a mark looks alike at 100% and 200%.
struct Style {
    // Red, the first of the colours offered below.
    QColor colour{0xE0, 0x20, 0x20};
    // One of `widths` below: the stroke of shapes, lines, arrows and the pen;
    // the marker's stroke is a few times broader, the mosaic's blocks and the
    // blur's radius grow with it.
    int width = 4;
    // Rectangle and ellipse: filled with the colour instead of outlined.
    bool filled = false;
    // Text: the font's pixel size; one of `fontSizes`.
    int fontSize = 20;
    bool operator==(const Style &) const = default;
};

inline constexpr int widths[3] = {2, 4, 8};
inline constexpr int fontSizes[3] = {14, 20, 28};
// The eight colours offered, red first (keys 1-8).
inline const QColor palette[8] = {
    QColor(0xE0, 0x20, 0x20), QColor(0xFF, 0xC0, 0x00), QColor(0x20, 0xB0, 0x40), QColor(0x20, 0x70, 0xF0),
    QColor(0xA0, 0x40, 0xE0), QColor(0x00, 0x00, 0x00), QColor(0xFF, 0xFF, 0xFF), QColor(0x80, 0x80, 0x80),
};

struct Mark {
    int id = 0;
    Kind kind = Kind::Rectangle;
    Style style;
    double scale = 1.0;
    // Rectangle, ellipse, mosaic, blur: two opposite corners (the rectangle
    // spans from the smaller to the larger coordinate, the larger one
    // included). Line and arrow: start and end (the arrow's head at `to`).
    // Text: `from` is the top-left corner of the first line's box. Step: the
    // circle's centre. Pen and marker: unused (see `path`).
    QPoint from, to;
    // Pen and marker: the points of the stroke in order (already smoothed).
    std::vector<QPoint> path;
    // Text: lines separated by '\n'.
    QString text;
    bool operator==(const Mark &) const = default;
};

// Device pixels for a logical length on a mark.
int devicePixels(const Mark &m, double logical);
// The stroke width of a mark in device pixels (the marker's broad stroke
// included), at least 1.
int strokeWidth(const Mark &m);
// The block size of a mosaic in device pixels: never below 8, larger with
// the width.
int mosaicBlock(const Mark &m);
// The blur's Gaussian radius (sigma) in device pixels: strong enough that
// text under it cannot be read.
double blurRadius(const Mark &m);

// Text: the font the lines are drawn in ("WenQuanYi Micro Hei", which has
// the Chinese glyphs, or the application's font where it is missing) at the
// style's pixel size times the scale.
QFont textFont(const Mark &m);
// Text: the box of its lines, `from` at the top-left, one line spacing of
// `textFont` per line, as wide as the widest line's advance. An empty text
// has a box of no width and one line's height: where a caret would stand.
QRect textBox(const Mark &m);
// Step: the circle's radius in device pixels, larger with the width.
int stepRadius(const Mark &m);

// The rectangle spanned by `from` and `to`, both included.
QRect span(const Mark &m);
// Every device pixel the mark may change when rendered (stroke, arrow head,
// text box, step circle included), for repainting only what changed. Empty
// for a mark that draws nothing: a line or arrow of no length, a stroke
// without points, an empty text.
QRect bounds(const Mark &m);
// Whether a click at `p` (device pixels) takes the mark: on its stroke or
// inside a filled or area mark (text box, step circle, mosaic, blur), within
// `tolerance` device pixels. A mark that draws nothing is never hit.
bool hits(const Mark &m, QPoint p, int tolerance);

// The mark moved by `delta`, every point of it.
Mark moved(Mark m, QPoint delta);

// Steps are numbered in the order they stand in the list, from 1: deleting
// one renumbers those after it.
int stepNumber(const std::vector<Mark> &marks, int id);

// The topmost mark under `p`, or none.
std::optional<int> markAt(const std::vector<Mark> &marks, QPoint p, int tolerance);
const Mark *find(const std::vector<Mark> &marks, int id);
Mark *find(std::vector<Mark> &marks, int id);
// A fresh id, larger than every id in the list.
int nextId(const std::vector<Mark> &marks);

// Shift while dragging: the end point moved so that a rectangle or mosaic
// becomes a square, an ellipse a circle, a line or arrow runs at a multiple
// of 15 degrees; the length stays as the drag made it.
QPoint constrained(Kind kind, QPoint from, QPoint to);

// A freehand stroke smoothed: the raw pointer points with jitter taken out
// (each point moved towards its neighbours), the first and last kept.
std::vector<QPoint> smoothed(const std::vector<QPoint> &raw);

// The handles a selected mark shows, in device pixels: end points for lines
// and arrows, the eight of a rectangle for the area kinds (same order as the
// selection's), none for pen, marker, text and step (they only move).
struct Handle {
    int index;
    QPoint at;
};
std::vector<Handle> handles(const Mark &m);
// The mark with handle `index` dragged to `p`: an end point moves; an area's
// handle moves the edges it holds, and a handle dragged past the opposite
// edge turns the rectangle over (it stays normalised, `from` its top-left).
// Pass the mark as it was at the press, so the handle keeps its edges
// however far the drag goes. Kinds without handles and unknown indices come
// back unchanged.
Mark resized(Mark m, int index, QPoint p);

} // namespace qorv::marks
