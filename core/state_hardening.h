#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace vexo_ui
{

// Every state or preset text passes through these before it may touch the parameters. They read
// well-formed XML only, to a depth of maxXmlDepth, without a document type, entity declarations or
// processing instructions other than a leading one.

// Host state block (the framework's binary envelope) to XML, or nothing when it is too large,
// truncated, not an envelope, not UTF-8, not well-formed, too deep, or holds a non-finite number.
std::unique_ptr<juce::XmlElement> sanitizeStateXml (const void* data, int sizeInBytes, int maxBytes);

// XML text to an element, or nothing when empty, longer than maxChars code points, too deep or
// otherwise refused as above. The text must come from bytes that passed isWellFormedUtf8: the
// framework's own strings misbehave on the ill-formed sequences its laxer check lets through.
std::unique_ptr<juce::XmlElement> parseXmlTextHardened (const juce::String& text, int maxChars);

// The state's one property that holds the user's own text, the name of the preset the sound came
// from: never read as a number, as "Inf" and "1e999" are names too. Every other limit holds for it.
inline constexpr const char* userPresetProperty = "quelvaneUserPreset";

// True when every number in the tree, and every text that reads as one, is finite and has an
// exponent of at most four digits (userPresetProperty aside).
bool stateTreeAllFinite (const juce::ValueTree& tree);

// The tree conversion and every walk over the tree recurse once per level. Real states and presets
// are two levels deep.
constexpr int maxXmlDepth = 32;

} // namespace vexo_ui
