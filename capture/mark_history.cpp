#include "capture/mark_history.h"

namespace qorv::marks {

void History::record(Step step)
{
    // Nothing changed: keep the redo steps too, a click is no new branch.
    if (step.before == step.after && !step.selectionBefore)
        return;
    steps_.resize(done_);
    steps_.push_back(std::move(step));
    done_ = steps_.size();
}

const Step *History::undo()
{
    if (!canUndo())
        return nullptr;
    return &steps_[--done_];
}

const Step *History::redo()
{
    if (!canRedo())
        return nullptr;
    return &steps_[done_++];
}

void History::clear()
{
    steps_.clear();
    done_ = 0;
}

} // namespace qorv::marks
