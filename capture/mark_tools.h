#pragma once
// The tools that make and change marks: what a press, the moves after it and
// the release do to the list of marks, in the frozen desktop's device pixels.
// They know nothing of windows; the capture hands them the pointer and shows
// what they report (the list, the mark being drawn, the selected mark).
#include "capture/mark_history.h"
#include "capture/marks.h"

#include <Qt>

#include <memory>
#include <optional>
#include <vector>

namespace qorv::marks {

// The marks of one capture with their history, and the mark the select tool
// holds.
struct Board {
    std::vector<Mark> marks;
    History history;
    std::optional<int> selected;
    // A change of the list as one undo step.
    void commit(std::vector<Mark> before);
};

class Tool
{
public:
    virtual ~Tool() = default;
    virtual void press(Board &board, QPoint at, Qt::KeyboardModifiers modifiers) = 0;
    virtual void move(Board &board, QPoint at, Qt::KeyboardModifiers modifiers) = 0;
    virtual void release(Board &board, QPoint at, Qt::KeyboardModifiers modifiers) = 0;
    // A key while the tool is active; true when the tool took it.
    virtual bool key(Board &board, int key, Qt::KeyboardModifiers modifiers);
    // Drops a drag in progress; the list stays as it was before the press.
    virtual void cancel(Board &board) = 0;
    // The mark being drawn, shown over the list until the release adds it.
    virtual std::optional<Mark> preview() const { return std::nullopt; }
    // Whether a press has started a drag that is not released yet.
    virtual bool dragging() const = 0;
};

// The drawing tools: rectangle, ellipse, arrow, line, mosaic and blur (a drag
// from corner to corner; Shift constrains), pen and marker (a freehand
// stroke), step (a click). `scale`: device pixels per logical unit where the
// mark is drawn.
std::unique_ptr<Tool> drawingTool(Kind kind, const Style &style, double scale);
// The select tool: a press on a mark selects it, a drag moves it or one of
// its handles; Delete removes it and the arrow keys nudge it (Shift: 10 px).
// `handleSide`: the side of a handle in device pixels, for the hit test.
std::unique_ptr<Tool> selectTool(int handleSide);

// Restyles the selected mark (colour, width, fill, font size) as one step;
// false when none is selected or nothing changed.
bool restyleSelected(Board &board, const Style &style);
// Removes the selected mark as one step.
bool deleteSelected(Board &board);

// The area whose pixels differ between two lists (added, removed, changed
// marks, and every step mark when the steps were renumbered).
QRect changedArea(const std::vector<Mark> &before, const std::vector<Mark> &after);

} // namespace qorv::marks
