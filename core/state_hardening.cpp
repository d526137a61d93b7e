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

    // A tag as the framework's reader takes it, from just after its '<': a name, then attributes
    // written name="value" or name='value' up to '>' (children follow) or "/>". Anything else ends the
    // element there without children, and the reader goes on with what follows as the parent's
    // content: a quote is a value's only after '=', or it would hide the elements after it from the
    // depth check ("<a x=l\"<b>..."). Where this stops short of the reader, the check sees more
    // elements, never fewer.
    struct Tag
    {
        const char* next = nullptr;
        bool named = false;
        bool opens = false;
        bool outOfText = false;
    };

    bool isXmlIdentifierChar (juce::juce_wchar c)
    {
        if (c < 160)
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
                   || c == ':' || c == '.';
        return juce::CharacterFunctions::isLetterOrDigit (c);
    }

    const char* skipIdentifier (const char* p)
    {
        auto c = juce::CharPointer_UTF8 (p);
        while (isXmlIdentifierChar (*c))
            ++c;
        return c.getAddress();
    }

    // Just past the first terminator from `from`, or nullptr. The reader looks for a terminator only
    // after the whole opener: "<!-->" opens a comment, it does not end one.
    const char* skipPast (const char* from, const char* terminator)
    {
        const char* end = std::strstr (from, terminator);
        return end == nullptr ? nullptr : end + std::strlen (terminator);
    }

    // Just past a comment or processing instruction that starts at `lt` (its '<'), as the reader
    // skips them: `lt` itself when there is none there, nullptr when it runs to the end of the text.
    const char* skipCommentOrInstruction (const char* lt)
    {
        if (std::strncmp (lt, "<!--", 4) == 0)
            return skipPast (lt + 4, "-->");
        if (std::strncmp (lt, "<?", 2) == 0)
            return skipPast (lt + 2, "?>");
        return lt;
    }

    // White space, comments and processing instructions, as the reader skips them inside a tag;
    // nullptr where the text ends first.
    const char* skipReaderSpace (const char* p)
    {
        for (;;)
        {
            auto c = juce::CharPointer_UTF8 (p);
            c.incrementToEndOfWhitespace();
            p = c.getAddress();
            if (*p == 0)
                return nullptr;
            const char* end = skipCommentOrInstruction (p);
            if (end == p || end == nullptr)
                return end;
            p = end;
        }
    }

    Tag readTag (const char* p)
    {
        Tag tag;
        const char* nameEnd = skipIdentifier (p);
        if (nameEnd == p)
        {
            // The reader allows a gap after the '<'; with no name at all there is no element.
            const char* afterGap = skipReaderSpace (p);
            nameEnd = afterGap == nullptr ? nullptr : skipIdentifier (afterGap);
            if (nameEnd == afterGap)
            {
                tag.next = p;
                tag.outOfText = afterGap == nullptr;
                return tag;
            }
        }
        tag.named = true;
        p = nameEnd;
        for (;;)
        {
            p = skipReaderSpace (p);
            if (p == nullptr)
                break;
            if (p[0] == '/' && p[1] == '>')
                return { p + 2, true, false, false };
            if (*p == '>')
                return { p + 1, true, true, false };
            const char* attributeEnd = skipIdentifier (p);
            if (attributeEnd == p)
                return { p, true, false, false };
            p = skipReaderSpace (attributeEnd);
            if (p == nullptr)
                break;
            if (*p != '=')
                return { p, true, false, false };
            p = skipReaderSpace (p + 1);
            if (p == nullptr)
                break;
            if (*p != '"' && *p != '\'')
                return { p, true, false, false };
            p = std::strchr (p + 1, *p);
            if (p == nullptr)
                break; // an open quote swallows the rest of the text
            ++p;
        }
        tag.outOfText = true;
        return tag;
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
        // Comments, CDATA sections and processing instructions open no element. Each runs to the
        // first terminator after its opener, as the reader has it: read as text, a '<' and a quote
        // inside a processing instruction made an element tag of all that followed.
        const char* lt = p - 1;
        const char* skipped = skipCommentOrInstruction (lt);
        // (Outside an element the reader knows no CDATA: there "<!" is a tag without a name.)
        if (skipped == lt && depth > 0 && std::strncmp (p, "![CDATA[", 8) == 0)
            skipped = skipPast (p + 8, "]]>");
        if (skipped == nullptr)
            return true; // the reader stops at an unterminated one
        if (skipped != lt)
        {
            p = skipped;
            continue;
        }

        const auto tag = readTag (p);
        // An element without children is a level too.
        if (tag.named && depth + 1 > maxXmlDepth)
            return false;
        if (tag.outOfText)
            return true;
        if (tag.named && tag.opens)
            ++depth;
        p = tag.next;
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
        if (const auto name = tree.getPropertyName (i); name != juce::Identifier (userPresetProperty) && ! isFiniteNumber (tree.getProperty (name)))
            return false;

    for (const auto& child : tree)
        if (! stateTreeAllFinite (child))
            return false;
    return true;
}

} // namespace vexo_ui
