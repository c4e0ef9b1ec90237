/*
 * Turns presses, moves, releases and keys into changes of a board's list of marks, most of them
 * recorded as one undo step. The drawing tool keeps its mark to itself from press to release and
 * only then appends it, while the select tool rewrites the listed mark during the drag and keeps a
 * copy of the old list for undo and cancel. Each change follows one order: copy the list, alter
 * it, then commit the copy. The last function compares two lists to find what must be repainted.
 */
#include "capture/mark_tools.h"

#include <algorithm>
#include <cstdlib>

namespace qorv::marks {
namespace {

// A drag shorter than this in both directions makes no mark: a click with a
// shape tool is most often the first click of a double-click that saves.
constexpr int smallestDrag = 3;

bool tooSmall(const Mark &m)
{
    switch (m.kind) {
    case Kind::Step:
        return false;
    case Kind::Pen:
    case Kind::Marker:
        // A press without movement leaves one point, so a click with pen or marker makes no mark.
        return m.path.size() < 2;
    default:
        // Both directions must fall short: a drag of 2 by 2 is dropped, one of 0 by 3 is kept, so
        // level and upright lines survive.
        return std::abs(m.to.x() - m.from.x()) < smallestDrag && std::abs(m.to.y() - m.from.y()) < smallestDrag;
    }
}

class Drawing final : public Tool
{
public:
    Drawing(Kind kind, const Style &style, double scale)
        : kind_(kind)
        , style_(style)
        , scale_(scale)
    {
    }

    void press(Board &, QPoint at, Qt::KeyboardModifiers) override
    {
        // The id 0 is provisional; the release gives the real one, when the mark joins the list.
        draft_ = Mark{0, kind_, style_, scale_, at, at, {}, {}};
        raw_.assign(1, at);
        if (freehand())
            draft_->path = raw_;
    }

    void move(Board &, QPoint at, Qt::KeyboardModifiers modifiers) override
    {
        // A step stays at the pressed pixel, even when the release passes its own position through
        // here.
        if (!draft_ || kind_ == Kind::Step)
            return;
        if (freehand()) {
            if (raw_.back() != at) {
                raw_.push_back(at);
                // Smoothed afresh from the raw points each time, so that smoothing is not applied
                // on top of itself.
                draft_->path = smoothed(raw_);
            }
            return;
        }
        draft_->to = (modifiers & Qt::ShiftModifier) ? constrained(kind_, draft_->from, at) : at;
    }

    void release(Board &board, QPoint at, Qt::KeyboardModifiers modifiers) override
    {
        if (!draft_)
            return;
        // The release may come at a point that no move reported.
        move(board, at, modifiers);
        // Copied out first, since the reset destroys the draft; the tool is then idle whether or
        // not the mark is kept.
        Mark made = *draft_;
        draft_.reset();
        raw_.clear();
        if (tooSmall(made))
            return;
        made.id = nextId(board.marks);
        std::vector<Mark> before = board.marks;
        board.marks.push_back(std::move(made));
        board.selected.reset();
        board.commit(std::move(before));
    }

    void cancel(Board &) override
    {
        draft_.reset();
        raw_.clear();
    }

    std::optional<Mark> preview() const override { return draft_; }
    bool dragging() const override { return draft_.has_value(); }

private:
    bool freehand() const { return kind_ == Kind::Pen || kind_ == Kind::Marker; }

    Kind kind_;
    Style style_;
    double scale_;
    // Set from press to release or cancel, and so also the answer to whether a drag is on.
    std::optional<Mark> draft_;
    std::vector<QPoint> raw_;
};

class Select final : public Tool
{
public:
    explicit Select(int handleSide)
        : handleSide_(handleSide)
    {
    }

    void press(Board &board, QPoint at, Qt::KeyboardModifiers) override
    {
        drag_.reset();
        // The selected mark's handles come before the marks themselves, so a handle lying over
        // another mark can still be grabbed.
        if (const Mark *held = board.selected ? find(board.marks, *board.selected) : nullptr) {
            for (const Handle &h : handles(*held)) {
                if (std::abs(h.at.x() - at.x()) <= handleSide_ && std::abs(h.at.y() - at.y()) <= handleSide_) {
                    drag_ = Drag{*held, h.index, at, board.marks};
                    return;
                }
            }
        }
        // A press that hits no mark clears the selection and starts no drag.
        board.selected = markAt(board.marks, at, handleSide_ / 2 + 1);
        if (board.selected)
            drag_ = Drag{*find(board.marks, *board.selected), std::nullopt, at, board.marks};
    }

    void move(Board &board, QPoint at, Qt::KeyboardModifiers) override
    {
        if (!drag_)
            return;
        // Looked up by id on every move, then computed from the mark as pressed, not as last
        // moved: from a press at x 10, moves to 13 and 15 shift it by 5 in total, not 8.
        Mark *m = find(board.marks, drag_->original.id);
        if (!m)
            return;
        *m = drag_->handle ? resized(drag_->original, *drag_->handle, at) : moved(drag_->original, at - drag_->press);
    }

    void release(Board &board, QPoint at, Qt::KeyboardModifiers modifiers) override
    {
        if (!drag_)
            return;
        move(board, at, modifiers);
        // After a plain click both lists are equal, and the history drops the step.
        board.commit(std::move(drag_->before));
        drag_.reset();
    }

    bool key(Board &board, int key, Qt::KeyboardModifiers modifiers) override
    {
        // A key in mid-drag would change the list behind the copy that the drag will commit or
        // restore.
        if (drag_ || !board.selected)
            return false;
        if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && modifiers == Qt::NoModifier)
            return deleteSelected(board);
        // Modifiers other than Shift alone give 0, which leaves the key untaken below.
        const int step = modifiers == Qt::ShiftModifier ? 10 : modifiers == Qt::NoModifier ? 1 : 0;
        QPoint delta;
        switch (key) {
        case Qt::Key_Left: delta = {-step, 0}; break;
        case Qt::Key_Right: delta = {step, 0}; break;
        case Qt::Key_Up: delta = {0, -step}; break;
        case Qt::Key_Down: delta = {0, step}; break;
        default: return false;
        }
        if (step == 0)
            return false;
        Mark *m = find(board.marks, *board.selected);
        if (!m)
            return false;
        std::vector<Mark> before = board.marks;
        *m = moved(*m, delta);
        board.commit(std::move(before));
        return true;
    }

    void cancel(Board &board) override
    {
        // Restores the whole list; the selection stays as the press left it.
        if (drag_)
            board.marks = std::move(drag_->before);
        drag_.reset();
    }

    bool dragging() const override { return drag_.has_value(); }

private:
    struct Drag {
        Mark original;
        // Empty when the whole mark is being moved.
        std::optional<int> handle;
        QPoint press;
        std::vector<Mark> before;
    };
    int handleSide_;
    std::optional<Drag> drag_;
};

QRect stepsArea(const std::vector<Mark> &marks)
{
    QRect area;
    for (const Mark &m : marks)
        if (m.kind == Kind::Step)
            area |= bounds(m);
    return area;
}

// In list order, which is also the numbering order: with ids 3, 5, 8, removing 3 turns steps 2 and
// 3 into 1 and 2, though marks 5 and 8 are themselves unchanged.
std::vector<int> stepIds(const std::vector<Mark> &marks)
{
    std::vector<int> ids;
    for (const Mark &m : marks)
        if (m.kind == Kind::Step)
            ids.push_back(m.id);
    return ids;
}

} // namespace

// Call it after the change: the current list is recorded as the step's result.
void Board::commit(std::vector<Mark> before)
{
    history.record(Step{std::move(before), marks, std::nullopt});
}

bool Tool::key(Board &, int, Qt::KeyboardModifiers)
{
    return false;
}

std::unique_ptr<Tool> drawingTool(Kind kind, const Style &style, double scale)
{
    return std::make_unique<Drawing>(kind, style, scale);
}

std::unique_ptr<Tool> selectTool(int handleSide)
{
    return std::make_unique<Select>(handleSide);
}

bool restyleSelected(Board &board, const Style &style)
{
    Mark *m = board.selected ? find(board.marks, *board.selected) : nullptr;
    if (!m || m->style == style)
        return false;
    std::vector<Mark> before = board.marks;
    m->style = style;
    board.commit(std::move(before));
    return true;
}

bool deleteSelected(Board &board)
{
    if (!board.selected)
        return false;
    const int id = *board.selected;
    std::vector<Mark> before = board.marks;
    std::erase_if(board.marks, [id](const Mark &m) { return m.id == id; });
    board.selected.reset();
    // The id was no longer in the list: the selection is cleared, but there is nothing to undo.
    if (board.marks.size() == before.size())
        return false;
    board.commit(std::move(before));
    return true;
}

QRect changedArea(const std::vector<Mark> &before, const std::vector<Mark> &after)
{
    QRect area;
    // A changed mark counts with its old bounds here and its new ones below, so that it is erased
    // where it was and drawn where it is.
    for (const Mark &m : before) {
        const Mark *now = find(after, m.id);
        if (!now || !(*now == m))
            area |= bounds(m);
    }
    for (const Mark &m : after) {
        const Mark *was = find(before, m.id);
        if (!was || !(*was == m))
            area |= bounds(m);
    }
    // A step added, removed or moved in the order changes the numbers of
    // the others.
    if (stepIds(before) != stepIds(after))
        area |= stepsArea(before) | stepsArea(after);
    return area;
}

} // namespace qorv::marks
