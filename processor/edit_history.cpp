/*
 * Compares settings bit for bit, lists which parameters a step moved, and keeps the undo and redo
 * lists. push merges a new step into the last one when both come from gestures on the same
 * parameters within mergeWindowMs, so a run of wheel notches becomes one step. takeUndo and
 * takeRedo move the newest step between the lists, and they and clear end any run that could still
 * merge.
 */
#include "edit_history.h"

#include <cstring>

namespace quelvane
{

namespace
{
    // Compares the bits rather than the values, so a NaN matches itself while +0 and -0 count as
    // different.
    bool sameBits (float a, float b) noexcept { return std::memcmp (&a, &b, sizeof (float)) == 0; }
} // namespace

bool Setting::sameValues (const Setting& other) const noexcept
{
    if (values.size() != other.values.size())
        return false;
    for (size_t i = 0; i < values.size(); ++i)
        if (! sameBits (values[i], other.values[i]))
            return false;
    return true;
}

std::vector<int> EditStep::changedParameters() const
{
    std::vector<int> changed;
    const auto& from = before.heard.values;
    const auto& to = after.heard.values;
    // When the two vectors differ in length, only their common prefix is compared.
    for (size_t i = 0; i < from.size() && i < to.size(); ++i)
        if (! sameBits (from[i], to[i]))
            changed.push_back (static_cast<int> (i));
    return changed;
}

bool EditStep::changesAnything() const
{
    return ! before.heard.sameValues (after.heard) || before.heard.choice != after.heard.choice || before.compare != after.compare;
}

void EditHistory::push (EditStep step)
{
    // Any push discards the redo list, a merged one included.
    redoable.clear();

    if (lastMayMerge && ! step.mergeParameters.empty() && ! undoable.empty())
    {
        auto& last = undoable.back();
        // For example, a last step ending at 1000 ms merges with a notch starting at 1400 ms (400
        // ≤ 500), but not with one starting at 1600 ms.
        if (last.mergeParameters == step.mergeParameters && step.startMs - last.endMs <= mergeWindowMs)
        {
            // The merged step keeps its original before and takes the newest after, so one undo
            // goes back past the whole run.
            last.after = std::move (step.after);
            last.endMs = step.endMs;
            // A run that came back where it began leaves nothing to undo.
            if (! last.changesAnything())
            {
                undoable.pop_back();
                // The step now at the back was not just pushed, so the next notch must start a new
                // step.
                lastMayMerge = false;
            }
            return;
        }
    }

    undoable.push_back (std::move (step));
    // Past 200 steps, the oldest ones are dropped.
    while (static_cast<int> (undoable.size()) > capacity)
        undoable.pop_front();
    lastMayMerge = true;
}

void EditHistory::clear()
{
    undoable.clear();
    redoable.clear();
    lastMayMerge = false;
}

std::optional<EditStep> EditHistory::takeUndo()
{
    // An undo or redo ends any wheel run, even when there is nothing to take.
    lastMayMerge = false;
    if (undoable.empty())
        return std::nullopt;
    redoable.push_back (std::move (undoable.back()));
    undoable.pop_back();
    // Returns a copy of the step, which now sits at the back of the redo list.
    return redoable.back();
}

std::optional<EditStep> EditHistory::takeRedo()
{
    lastMayMerge = false;
    if (redoable.empty())
        return std::nullopt;
    undoable.push_back (std::move (redoable.back()));
    redoable.pop_back();
    return undoable.back();
}

} // namespace quelvane
