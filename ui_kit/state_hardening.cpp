#include "state_hardening.h"
#include "strict_utf8.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <set>

namespace vexo_ui
{

namespace
{
    bool declaresDoctypeOrEntity (const juce::String& text)
    {
        return text.contains ("<!DOCTYPE") || text.contains ("<!ENTITY");
    }

    // The framework's reader loops forever on a processing instruction followed by text inside an
    // element ("<a><?p?>b</a>"). Saved states and presets carry none but the leading declaration.
    bool hasProcessingInstructionAfterStart (const juce::String& text)
    {
        auto body = text.trimStart();
        if (body.startsWithChar (0xfeff))
            body = body.substring (1).trimStart();

        int searchFrom = 0;
        if (body.startsWith ("<?"))
        {
            const int declarationEnd = body.indexOf (2, "?>");
            if (declarationEnd < 0)
                return true;
            searchFrom = declarationEnd + 2;
        }
        return body.indexOf (searchFrom, "<?") >= 0;
    }

    // The framework's reader takes an unknown entity's name up to the next ';' anywhere, tags and all,
    // which hides closing tags from the depth check; and after a hexadecimal character reference that
    // runs into the end of the text ("...&#x41") it steps past the end. Saved states and presets hold
    // only the five named references and complete numeric ones.
    bool hasUnsupportedReference (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            if (*p != '&')
                continue;
            auto q = p + 1;
            if (*q != '#')
            {
                bool named = false;
                for (const char* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
                    named = named || q.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), static_cast<int> (std::strlen (name))) == 0;
                if (! named)
                    return true;
                continue;
            }
            ++q;
            const bool hex = *q == 'x' || *q == 'X';
            if (hex)
                ++q;
            int digits = 0;
            for (; hex ? juce::CharacterFunctions::getHexDigitValue (*q) >= 0 : q.isDigit(); ++q)
                ++digits;
            if (digits == 0 || digits > (hex ? 8 : 12) || *q != ';')
                return true;
        }
        return false;
    }

    bool isRefusedText (const juce::String& text)
    {
        return declaresDoctypeOrEntity (text) || hasProcessingInstructionAfterStart (text)
               || hasUnsupportedReference (text) || ! vexo_ui::xmlShapeIsReasonable (text);
    }

    // The framework's number reader overflows an int on an exponent of ten or more digits (undefined
    // behaviour); no finite double needs more than four.
    bool exponentIsShort (const juce::String& trimmed)
    {
        auto p = trimmed.getCharPointer();
        if (*p == '+' || *p == '-')
            ++p;
        while (p.isDigit() || *p == '.')
            ++p;
        if (*p != 'e' && *p != 'E')
            return true;
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        while (*p == '0')
            ++p;
        for (int digits = 0; p.isDigit(); ++p)
            if (++digits > 4)
                return false;
        return true;
    }

    // Not well-formed XML. The framework keeps every copy, so the tree's check would see one value
    // while a later reader of the saved text sees another.
    bool hasRepeatedAttribute (const juce::XmlElement& element)
    {
        std::set<juce::String> names;
        for (int i = 0; i < element.getNumAttributes(); ++i)
            if (! names.insert (element.getAttributeName (i)).second)
                return true;
        for (const auto* child : element.getChildIterator())
            if (hasRepeatedAttribute (*child))
                return true;
        return false;
    }

    bool isFiniteNumber (const juce::var& value)
    {
        if (value.isInt() || value.isInt64() || value.isDouble())
            return std::isfinite (static_cast<double> (value));
        if (value.isString())
        {
            const auto trimmed = value.toString().trim();
            return trimmed.isEmpty() || (exponentIsShort (trimmed) && std::isfinite (trimmed.getDoubleValue()));
        }
        return true;
    }
} // namespace

bool xmlShapeIsReasonable (const juce::String& text)
{
    int depth = 0;
    auto p = text.getCharPointer();
    while (! p.isEmpty())
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }
        ++p;
        const auto next = *p;
        if (next == '/')
        {
            depth = juce::jmax (0, depth - 1);
            continue;
        }
        // Comments, CDATA sections and processing instructions open no element; any other "<!" is
        // counted as one, to be on the safe side.
        if (next == '!' && p[1] == '-' && p[2] == '-')
        {
            const int end = p.indexOf (juce::CharPointer_ASCII ("-->"));
            if (end < 0)
                return true; // the reader stops at an unterminated comment
            p += end + 3;
            continue;
        }
        // (Before the root element the reader knows no CDATA: there "<![CDATA[" names an element.)
        if (next == '!' && depth > 0 && juce::CharacterFunctions::compareUpTo (p + 1, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
        {
            const int end = p.indexOf (juce::CharPointer_ASCII ("]]>"));
            if (end < 0)
                return true;
            p += end + 3;
            continue;
        }
        // A processing instruction runs to the first "?>" whatever it holds, as the reader skips it;
        // read as text, a '<' and a quote inside it made an element tag of all that followed.
        if (next == '?')
        {
            const int end = p.indexOf (juce::CharPointer_ASCII ("?>"));
            if (end < 0)
                return true; // the reader stops at an unterminated one
            p += end + 2;
            continue;
        }

        // An element tag: skip to its closing '>' (quoted values may hold '>').
        ++depth;
        if (depth > maxXmlDepth)
            return false;
        juce::juce_wchar quote = 0;
        juce::juce_wchar previous = 0;
        while (! p.isEmpty())
        {
            const auto c = *p;
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                if (previous == '/')
                    --depth;
                break;
            }
            previous = c;
            ++p;
        }
    }
    return true;
}

std::unique_ptr<juce::XmlElement> sanitizeStateXml (const void* data, int sizeInBytes, int maxBytes)
{
    if (data == nullptr || sizeInBytes < 8 || sizeInBytes > maxBytes)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    constexpr juce::uint32 magic = 0x21324356;
    if (juce::ByteOrder::littleEndianInt (bytes) == magic)
    {
        const auto stored = static_cast<juce::int64> (juce::ByteOrder::littleEndianInt (bytes + 4));
        const auto length = juce::jmin (stored, static_cast<juce::int64> (sizeInBytes - 8));
        if (length > 0)
        {
            // The framework's reader steps past the end of text that is not valid UTF-8.
            if (! isWellFormedUtf8 (bytes + 8, static_cast<size_t> (length)))
                return nullptr;
            const auto text = juce::String::fromUTF8 (bytes + 8, static_cast<int> (length));
            if (isRefusedText (text))
                return nullptr;
        }
    }

    auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return nullptr;

    if (hasRepeatedAttribute (*xml))
        return nullptr;
    const auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid() || ! stateTreeAllFinite (tree))
        return nullptr;
    return xml;
}

std::unique_ptr<juce::XmlElement> parseXmlTextHardened (const juce::String& text, int maxChars)
{
    if (text.isEmpty() || text.length() > maxChars)
        return nullptr;
    if (isRefusedText (text))
        return nullptr;
    auto xml = juce::parseXML (text);
    if (xml != nullptr && hasRepeatedAttribute (*xml))
        return nullptr;
    return xml;
}

bool stateTreeAllFinite (const juce::ValueTree& tree)
{
    for (int i = 0; i < tree.getNumProperties(); ++i)
        if (! isFiniteNumber (tree.getProperty (tree.getPropertyName (i))))
            return false;

    for (const auto& child : tree)
        if (! stateTreeAllFinite (child))
            return false;
    return true;
}

} // namespace vexo_ui
