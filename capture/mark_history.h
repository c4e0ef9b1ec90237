#pragma once
// Undo and redo of the marks: every change is one step that holds the list
// before and after it, so that undo never loses or half-removes a mark. A
// step may also hold the selection as it was before (a reset by the right
// button takes the selection with it, and undo brings both back).
#include "capture/marks.h"

#include <QRect>

#include <optional>
#include <vector>

namespace qorv::marks {

struct Step {
    std::vector<Mark> before, after;
    // The selection before the step, for steps that changed it too.
    std::optional<QRect> selectionBefore;
};

class History
{
public:
    // A change made; the redo steps after it are dropped. A step whose
    // before and after are equal (a click that moved nothing) is not kept.
    void record(Step step);
    bool canUndo() const { return done_ > 0; }
    bool canRedo() const { return done_ < steps_.size(); }
    // The step to take back (apply its `before`) or to make again (apply its
    // `after`); null when there is none.
    const Step *undo();
    const Step *redo();
    void clear();

private:
    std::vector<Step> steps_;
    size_t done_ = 0;
};

} // namespace qorv::marks
