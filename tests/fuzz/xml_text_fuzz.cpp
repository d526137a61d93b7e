// Preset and state text through the hardened parser: it must neither crash nor hang, and whatever it
// accepts must keep to the promised depth, which protects the framework's recursive reader and tree
// conversion.
#include "fuzz_support.h"
#include "state_hardening.h"
#include "strict_utf8.h"

#include <cstdint>

using namespace quelvane;

namespace
{
// Elements only, as the limit counts them: the reader and the writer take a text node in its
// parent's level, and the tree conversion returns from one at once.
int depthOf (const juce::XmlElement& element)
{
    int deepest = 0;
    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            deepest = juce::jmax (deepest, depthOf (*child));
    return deepest + 1;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const fuzz::InputScope scope;
    const auto* bytes = reinterpret_cast<const char*> (data);
    // As every caller does: the framework's laxer check lets overlong forms into its strings.
    if (! vexo_ui::isWellFormedUtf8 (bytes, size))
        return 0;
    const auto text = juce::String::fromUTF8 (bytes, static_cast<int> (size));

    const auto xml = vexo_ui::parseXmlTextHardened (text, 65536);
    if (xml == nullptr)
        return 0;

    fuzz::check (! text.contains ("<!DOCTYPE") && ! text.contains ("<!ENTITY"), "a DOCTYPE or ENTITY was accepted");
    fuzz::check (depthOf (*xml) <= vexo_ui::maxXmlDepth, "accepted XML deeper than the limit");

    // The tree conversion and the finite check are what every accepted state goes through next.
    const auto tree = juce::ValueTree::fromXml (*xml);
    juce::ignoreUnused (vexo_ui::stateTreeAllFinite (tree));
    return 0;
}
