#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace vexo_ui
{

// Every state or preset text passes through these before it may touch the parameters.

// Host state block (the framework's binary envelope) to XML, or nothing when it is too large,
// truncated, not an envelope, declares a DOCTYPE or ENTITY, does not parse, or holds a
// non-finite number.
std::unique_ptr<juce::XmlElement> sanitizeStateXml (const void* data, int sizeInBytes, int maxBytes);

// XML text to an element, or nothing when empty, longer than maxChars code points, declaring a
// DOCTYPE or ENTITY, or malformed.
std::unique_ptr<juce::XmlElement> parseXmlTextHardened (const juce::String& text, int maxChars);

// True when every number in the tree, and every text that reads as one, is finite.
bool stateTreeAllFinite (const juce::ValueTree& tree);

// Limits on the shape of accepted XML: the framework's reader and tree conversion recurse per
// level and search attributes linearly, so deep or attribute-heavy documents would exhaust the
// stack or take minutes. Real states are two levels deep with two attributes per element.
constexpr int maxXmlDepth = 32;
constexpr int maxXmlAttributesPerElement = 1024;

// False when the text nests elements deeper than maxXmlDepth or gives one element more than
// maxXmlAttributesPerElement attributes.
bool xmlShapeIsReasonable (const juce::String& text);

} // namespace vexo_ui
