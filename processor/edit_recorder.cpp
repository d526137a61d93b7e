/*
 * Records the window's edits as undoable steps and holds the A/B compare state. It listens to
 * every parameter's gestures: the first start on the message thread opens a group with a before
 * snapshot, and once the gesture depth and the step depth are both back to zero the group closes,
 * takes an after snapshot and is pushed if it changed anything. beginStep and endStep nest in the
 * same way under an explicit name. Undo, redo and switchTo set applying, so the gestures they send
 * themselves are not recorded. A host restore clears the history and bumps the generation, which
 * drops a group that was open across it.
 */
#include "edit_recorder.h"

#include <algorithm>
#include <cstring>

namespace quelvane
{

namespace
{
    bool onMessageThread() { return juce::MessageManager::existsAndIsCurrentThread(); }

    bool sameBits (float a, float b) noexcept { return std::memcmp (&a, &b, sizeof (float)) == 0; }

    double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    std::vector<int> allIndices (size_t count)
    {
        std::vector<int> indices (count);
        for (size_t i = 0; i < count; ++i)
            indices[i] = static_cast<int> (i);
        return indices;
    }
} // namespace

EditRecorder::EditRecorder (juce::AudioProcessor& p, ChoiceAccess c) : processor (p), choice (std::move (c))
{
    // A and B start out identical, both the setting in place at construction.
    compare.other = captureSetting();
    // Listens to every parameter; the destructor removes exactly these listeners again.
    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);
}

EditRecorder::~EditRecorder()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
}

bool EditRecorder::canUndo() const
{
    const juce::ScopedLock hold (lock);
    return history.canUndo();
}

bool EditRecorder::canRedo() const
{
    const juce::ScopedLock hold (lock);
    return history.canRedo();
}

juce::String EditRecorder::undoName() const
{
    const juce::ScopedLock hold (lock);
    return history.undoName();
}

juce::String EditRecorder::redoName() const
{
    const juce::ScopedLock hold (lock);
    return history.redoName();
}

int EditRecorder::undoCount() const
{
    const juce::ScopedLock hold (lock);
    return history.undoCount();
}

int EditRecorder::redoCount() const
{
    const juce::ScopedLock hold (lock);
    return history.redoCount();
}

bool EditRecorder::bHeard() const
{
    const juce::ScopedLock hold (lock);
    return compare.bHeard;
}

CompareState EditRecorder::compareState() const
{
    const juce::ScopedLock hold (lock);
    return compare;
}

juce::String EditRecorder::copyName() const { return bHeard() ? "Copy B to A" : "Copy A to B"; }

Setting EditRecorder::captureSetting() const { return { readParameterValues (processor), choice.read() }; }

// The heard setting is read without holding the lock; only the copy of the compare state is taken
// under it.
EditSnapshot EditRecorder::capture() const
{
    EditSnapshot snapshot;
    snapshot.heard = captureSetting();
    const juce::ScopedLock hold (lock);
    snapshot.compare = compare;
    return snapshot;
}

void EditRecorder::changed()
{
    // Increments the counter first, so a window that polls revision() sees the change by the time
    // the message arrives.
    ++changes;
    sendChangeMessage();
}

void EditRecorder::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    // Hosts and other threads only ever automate; the window's gestures come on the message thread.
    if (! onMessageThread() || applying || (hostChanges.load() > 0 && stepDepth.load() == 0))
        return;

    if (gestureIsStarting)
    {
        // Only the outermost gesture opens a group, and only when no explicit step already has one
        // open.
        if (gestureDepth++ == 0 && stepDepth.load() == 0)
            openGroup();
        // Each parameter is listed once, in the order of its first gesture; the first one names
        // the step.
        if (std::find (gestured.begin(), gestured.end(), parameterIndex) == gestured.end())
            gestured.push_back (parameterIndex);
        return;
    }

    // An end whose start came before the window was listening, or while applying, belongs to no step.
    if (gestureDepth == 0)
        return;
    // The group closes only when both the gestures and any explicit step have ended.
    if (--gestureDepth == 0 && stepDepth.load() == 0)
        closeGroup();
}

void EditRecorder::beginStep (const juce::String& name)
{
    jassert (onMessageThread());
    // A nested begin only deepens the count; the outermost name is the one kept.
    if (stepDepth++ > 0)
        return;
    // An explicit step begun inside a drag takes the drag in with it.
    if (gestureDepth == 0)
        openGroup();
    stepName = name;
}

void EditRecorder::endStep()
{
    jassert (onMessageThread());
    // An end with no matching begin does nothing, so the depth never goes below zero.
    if (stepDepth.load() == 0)
        return;
    if (--stepDepth == 0 && gestureDepth == 0)
        closeGroup();
}

void EditRecorder::openGroup()
{
    stepBefore = capture();
    stepStartMs = nowMs();
    stepName.clear();
    gestured.clear();
    const juce::ScopedLock hold (lock);
    // Remembers the generation, so closeGroup can drop the step if a host restore happens before
    // it closes.
    stepGeneration = generation;
}

void EditRecorder::closeGroup()
{
    EditStep step;
    step.before = std::move (stepBefore);
    step.after = capture();
    step.startMs = stepStartMs;
    step.endMs = nowMs();
    const bool explicitStep = stepName.isNotEmpty();
    // An explicit name wins; otherwise the step is named after its first gestured parameter, up to
    // 64 characters.
    if (explicitStep)
        step.name = stepName;
    else if (auto* parameter = gestured.empty() ? nullptr : processor.getParameters()[gestured.front()])
        step.name = parameter->getName (64);
    // Only gesture steps can merge with the next wheel notch.
    if (! explicitStep)
        step.mergeParameters = gestured;
    stepName.clear();

    if (! step.changesAnything())
        return;
    {
        const juce::ScopedLock hold (lock);
        // A host restore since openGroup has replaced what the before snapshot described, so the
        // step is dropped.
        if (stepGeneration != generation)
            return;
        history.push (std::move (step));
    }
    changed();
}

void EditRecorder::applyValues (const std::vector<float>& values, const std::vector<int>& parameters)
{
    const auto& all = processor.getParameters();
    for (const int index : parameters)
    {
        auto* parameter = all[index];
        if (parameter == nullptr || static_cast<size_t> (index) >= values.size())
            continue;
        const float value = values[static_cast<size_t> (index)];
        // Parameters already at the target value send no gesture, so the host sees edits only for
        // what actually moves.
        if (sameBits (parameter->getValue(), value))
            continue;
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (value);
        parameter->endChangeGesture();
    }
}

void EditRecorder::apply (const EditSnapshot& target, const std::vector<int>& parameters, bool choiceChanged, bool compareChanged)
{
    // Restored to its previous value on return, including when this is nested inside another
    // apply.
    const juce::ScopedValueSetter<bool> quiet (applying, true);
    applyValues (target.heard.values, parameters);
    // After the values, whose own changes would mark the sound edited.
    if (choiceChanged)
        choice.write (target.heard.choice);
    if (compareChanged)
    {
        const juce::ScopedLock hold (lock);
        compare = target.compare;
    }
}

void EditRecorder::undo()
{
    replay (true);
}

void EditRecorder::redo()
{
    replay (false);
}

void EditRecorder::replay (bool back)
{
    jassert (onMessageThread());
    // No replay while a gesture or step is open, since the group being gathered has not been
    // pushed yet.
    if (gestureDepth > 0 || stepDepth.load() > 0)
        return;
    std::optional<EditStep> step;
    {
        const juce::ScopedLock hold (lock);
        step = back ? history.takeUndo() : history.takeRedo();
    }
    if (! step)
        return;
    // Only the parameters the step moved are put back, and the choice and compare state are
    // written only if the step changed them.
    apply (back ? step->before : step->after, step->changedParameters(), step->before.heard.choice != step->after.heard.choice,
           step->before.compare != step->after.compare);
    changed();
}

void EditRecorder::switchTo (bool b)
{
    if (bHeard() == b)
        return;
    // The scoped step snapshots before this point and after it ends, so the new compare state
    // becomes part of the recorded step.
    const ScopedEditStep step (*this, b ? "Switch to B" : "Switch to A");
    EditSnapshot target;
    target.compare.bHeard = b;
    // The current heard setting becomes the waiting one, and the waiting one becomes what is
    // heard.
    target.compare.other = captureSetting();
    target.heard = compareState().other;
    // Every index is passed, but applyValues skips the parameters that are already equal.
    apply (target, allIndices (target.heard.values.size()), true, true);
}

void EditRecorder::copyHeardToOther()
{
    const ScopedEditStep step (*this, copyName());
    const auto heard = captureSetting();
    {
        const juce::ScopedLock hold (lock);
        compare.other = heard;
    }
    // When A and B were already equal, closeGroup pushes no step, but a change message is still
    // sent.
    changed();
}

bool EditRecorder::restoringInsideStep() const { return onMessageThread() && stepDepth.load() > 0; }

void EditRecorder::stateRestored (const juce::XmlElement* compareElement, const ProgramChoice& restoredChoice, int programCount)
{
    // A restore inside an open window step is covered by that step's own snapshots, so A/B and the
    // history are left alone.
    if (restoringInsideStep())
        return;

    const Setting heard { readParameterValues (processor), restoredChoice };
    std::optional<CompareState> restored;
    if (compareElement != nullptr)
        restored = compareFromXml (*compareElement, processor, heard, programCount);
    // A missing or rejected element leaves A heard, with B a copy of the restored setting.
    if (! restored)
        restored = CompareState { false, heard };
    {
        const juce::ScopedLock hold (lock);
        compare = std::move (*restored);
        history.clear();
        // Bumping the generation makes any group still open drop its step when it closes.
        ++generation;
    }
    changed();
}

std::unique_ptr<juce::XmlElement> EditRecorder::compareElement() const
{
    const auto state = compareState();
    return compareToXml (state, processor);
}

} // namespace quelvane
