#include "state_hardening.h"
#include "strict_utf8.h"

#include <expat.h>

#include <memory>
#include <string>
#include <vector>

namespace vexo_ui
{

namespace
{
    // Untrusted text is read by expat, which keeps its own stack of open elements, rather than by the
    // framework's reader, which recurses once per level and has read past the end of its text and
    // looped for ever on inputs found by fuzzing. The tree is built here, so the depth is counted by
    // the parse itself.
    class BoundedXmlReader
    {
    public:
        static std::unique_ptr<juce::XmlElement> read (const juce::String& text)
        {
            // UTF-8 whatever the declaration says: the callers check the bytes as such.
            const std::unique_ptr<XML_ParserStruct, decltype (&XML_ParserFree)> parser (XML_ParserCreate ("UTF-8"), XML_ParserFree);
            if (parser == nullptr)
                return nullptr;

            BoundedXmlReader reader (parser.get());
            XML_SetUserData (parser.get(), &reader);
            XML_SetXmlDeclHandler (parser.get(), onDeclaration);
            XML_SetStartDoctypeDeclHandler (parser.get(), onDoctype);
            XML_SetEntityDeclHandler (parser.get(), onEntity);
            XML_SetProcessingInstructionHandler (parser.get(), onInstruction);
            XML_SetCommentHandler (parser.get(), onComment);
            XML_SetElementHandler (parser.get(), onStart, onEnd);
            XML_SetCharacterDataHandler (parser.get(), onText);
            XML_SetCdataSectionHandler (parser.get(), onCdataStart, onCdataEnd);

            const auto status = XML_Parse (parser.get(), text.toRawUTF8(), static_cast<int> (text.getNumBytesAsUTF8()), XML_TRUE);
            if (status != XML_STATUS_OK || reader.refused || reader.root == nullptr)
                return nullptr;
            return std::move (reader.root);
        }

    private:
        explicit BoundedXmlReader (XML_Parser p) : parser (p) {}

        static BoundedXmlReader& of (void* userData) { return *static_cast<BoundedXmlReader*> (userData); }

        void refuse()
        {
            refused = true;
            XML_StopParser (parser, XML_FALSE);
        }

        // As the framework's reader has it: a run of text counts across comments and is kept only
        // when it holds more than white space; a CDATA section is a text node of its own.
        void endTextRun()
        {
            if (run.empty())
                return;
            const auto content = juce::String::fromUTF8 (run.data(), static_cast<int> (run.size()));
            run.clear();
            if (! open.empty() && content.containsNonWhitespaceChars())
                open.back()->addChildElement (juce::XmlElement::createTextElement (content));
        }

        // Saved states and presets carry no instruction but a leading declaration.
        static void XMLCALL onDeclaration (void* self, const XML_Char*, const XML_Char*, int) { of (self).markupSeen = true; }
        static void XMLCALL onInstruction (void* self, const XML_Char*, const XML_Char*)
        {
            auto& reader = of (self);
            if (reader.markupSeen)
                reader.refuse();
            reader.markupSeen = true;
        }
        static void XMLCALL onComment (void* self, const XML_Char*) { of (self).markupSeen = true; }

        // Nothing the product writes declares a document type, and entities are how small texts
        // grow into large trees.
        static void XMLCALL onDoctype (void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) { of (self).refuse(); }
        static void XMLCALL onEntity (void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                                      const XML_Char*, const XML_Char*)
        {
            of (self).refuse();
        }

        static void XMLCALL onStart (void* self, const XML_Char* name, const XML_Char** attributes)
        {
            auto& reader = of (self);
            if (reader.refused)
                return;
            reader.markupSeen = true;
            reader.endTextRun();
            // An element without children is a level too.
            if (static_cast<int> (reader.open.size()) >= maxXmlDepth)
            {
                reader.refuse();
                return;
            }
            auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));
            for (auto** a = attributes; a[0] != nullptr; a += 2)
                element->setAttribute (juce::Identifier (juce::String::fromUTF8 (a[0])), juce::String::fromUTF8 (a[1]));
            auto* raw = element.get();
            if (reader.open.empty())
                reader.root = std::move (element);
            else
                reader.open.back()->addChildElement (element.release());
            reader.open.push_back (raw);
        }

        static void XMLCALL onEnd (void* self, const XML_Char*)
        {
            auto& reader = of (self);
            if (reader.refused)
                return;
            reader.endTextRun();
            reader.open.pop_back();
        }

        static void XMLCALL onText (void* self, const XML_Char* text, int length)
        {
            auto& reader = of (self);
            if (! reader.refused)
                (reader.inCdata ? reader.cdata : reader.run).append (text, static_cast<size_t> (length));
        }

        static void XMLCALL onCdataStart (void* self)
        {
            auto& reader = of (self);
            reader.endTextRun();
            reader.inCdata = true;
            reader.cdata.clear();
        }

        static void XMLCALL onCdataEnd (void* self)
        {
            auto& reader = of (self);
            reader.inCdata = false;
            if (! reader.refused && ! reader.open.empty())
                reader.open.back()->addChildElement (
                    juce::XmlElement::createTextElement (juce::String::fromUTF8 (reader.cdata.data(), static_cast<int> (reader.cdata.size()))));
        }

        XML_Parser parser;
        std::unique_ptr<juce::XmlElement> root;
        std::vector<juce::XmlElement*> open;
        std::string run, cdata;
        bool inCdata = false;
        bool markupSeen = false;
        bool refused = false;
    };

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

std::unique_ptr<juce::XmlElement> sanitizeStateXml (const void* data, int sizeInBytes, int maxBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > maxBytes)
        return nullptr;

    // The framework's envelope: magic, text length, text (the length read as a signed int, as the
    // framework's own getXmlFromBinary does).
    const auto* bytes = static_cast<const char*> (data);
    constexpr juce::uint32 magic = 0x21324356;
    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return nullptr;
    const auto stored = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (stored <= 0)
        return nullptr;
    const auto length = juce::jmin (stored, sizeInBytes - 8);
    // The framework's strings misbehave on the ill-formed sequences its own check lets through.
    if (! isWellFormedUtf8 (bytes + 8, static_cast<size_t> (length)))
        return nullptr;

    auto xml = BoundedXmlReader::read (juce::String::fromUTF8 (bytes + 8, length));
    if (xml == nullptr)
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
    return BoundedXmlReader::read (text);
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
