// Preset and state text through the hardened parser: it must neither crash nor hang, and whatever it
// accepts must keep to the promised depth, which protects the framework's recursive reader and tree
// conversion.
#include "fuzz_support.h"
#include "state_hardening.h"
#include "strict_utf8.h"

#include <cstdint>
#include <cstring>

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

// A document type can only stand in the prolog, among white space, comments and processing
// instructions; inside a comment or after the root it is text or an error.
bool declaresDocumentType (const char* p)
{
    if (std::strncmp (p, "\xef\xbb\xbf", 3) == 0)
        p += 3;
    for (;;)
    {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            ++p;
        const char* terminator = std::strncmp (p, "<?", 2) == 0     ? "?>"
                                 : std::strncmp (p, "<!--", 4) == 0 ? "-->"
                                                                    : nullptr;
        if (terminator == nullptr)
            return std::strncmp (p, "<!DOCTYPE", 9) == 0;
        const char* end = std::strstr (p + (terminator[0] == '?' ? 2 : 4), terminator);
        if (end == nullptr)
            return false;
        p = end + std::strlen (terminator);
    }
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

    fuzz::check (! declaresDocumentType (text.toRawUTF8()), "a document type was accepted");
    fuzz::check (depthOf (*xml) <= vexo_ui::maxXmlDepth, "accepted XML deeper than the limit");

    // The tree conversion and the finite check are what every accepted state goes through next.
    const auto tree = juce::ValueTree::fromXml (*xml);
    juce::ignoreUnused (vexo_ui::stateTreeAllFinite (tree));
    return 0;
}
