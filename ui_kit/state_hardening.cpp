#include "state_hardening.h"
#include "strict_utf8.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <set>

namespace vexo_ui
{

namespace
{
    // The text is well-formed UTF-8 (the callers check the bytes) and every token looked for here is
    // ASCII, which never occurs inside a multi-byte sequence: so the scans run over the raw bytes with
    // the C library's searches rather than code point by code point, which made these checks cost as
    // much as the parse itself.

    bool declaresDoctypeOrEntity (const char* text)
    {
        return std::strstr (text, "<!DOCTYPE") != nullptr || std::strstr (text, "<!ENTITY") != nullptr;
    }

    // The framework's reader loops forever on a processing instruction followed by text inside an
    // element ("<a><?p?>b</a>"). Saved states and presets carry none but the leading declaration.
    bool hasProcessingInstructionAfterStart (const juce::String& text)
    {
        auto start = text.getCharPointer().findEndOfWhitespace();
        if (*start == 0xfeff)
            start = (start + 1).findEndOfWhitespace();

        const char* body = start.getAddress();
        if (std::strncmp (body, "<?", 2) == 0)
        {
            const char* declarationEnd = std::strstr (body + 2, "?>");
            if (declarationEnd == nullptr)
                return true;
            body = declarationEnd + 2;
        }
        return std::strstr (body, "<?") != nullptr;
    }

    // The framework's reader takes an unknown entity's name up to the next ';' anywhere, tags and all,
    // which hides closing tags from the depth check; and after a hexadecimal character reference that
    // runs into the end of the text ("...&#x41") it steps past the end. Saved states and presets hold
    // only the five named references and complete numeric ones.
    bool hasUnsupportedReference (const char* text)
    {
        for (const char* at = std::strchr (text, '&'); at != nullptr; at = std::strchr (at + 1, '&'))
        {
            auto q = juce::CharPointer_UTF8 (at + 1);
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
        const char* bytes = text.toRawUTF8();
        return declaresDoctypeOrEntity (bytes) || hasProcessingInstructionAfterStart (text)
               || hasUnsupportedReference (bytes) || ! vexo_ui::xmlShapeIsReasonable (text);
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
    const char* p = text.toRawUTF8();
    while ((p = std::strchr (p, '<')) != nullptr)
    {
        ++p;
        const char next = *p;
        if (next == '/')
        {
            depth = juce::jmax (0, depth - 1);
            continue;
        }
        // Comments, CDATA sections and processing instructions open no element; any other "<!" is
        // counted as one, to be on the safe side. Each runs to the first terminator found from its
        // '!' or '?', as the reader has it.
        const char* skipTo = nullptr;
        if (std::strncmp (p, "!--", 3) == 0)
            skipTo = "-->";
        // (Before the root element the reader knows no CDATA: there "<![CDATA[" names an element.)
        else if (depth > 0 && std::strncmp (p, "![CDATA[", 8) == 0)
            skipTo = "]]>";
        // A processing instruction runs to the first "?>" whatever it holds, as the reader skips it;
        // read as text, a '<' and a quote inside it made an element tag of all that followed.
        else if (next == '?')
            skipTo = "?>";
        if (skipTo != nullptr)
        {
            const char* end = std::strstr (p, skipTo);
            if (end == nullptr)
                return true; // the reader stops at an unterminated one
            p = end + std::strlen (skipTo);
            continue;
        }

        // An element tag: skip to its closing '>' (quoted values may hold '>').
        ++depth;
        if (depth > maxXmlDepth)
            return false;
        for (const char* tagStart = p; *(p += std::strcspn (p, "\"'>")) != 0;)
        {
            if (*p == '>')
            {
                if (p > tagStart && p[-1] == '/')
                    --depth;
                break;
            }
            const char* closingQuote = std::strchr (p + 1, *p);
            if (closingQuote == nullptr)
                return true; // an open quote swallows the rest of the text
            p = closingQuote + 1;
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
