/*
 * Checks that the processor's saved state survives a round trip, and that hostile or malformed
 * blocks are refused as a whole. Tests build state blocks by hand with `envelopeBytes`: a leading
 * int, a little-endian length, the XML text and a trailing zero byte. They feed these blocks
 * through `load` and compare every parameter and the program choice before and after. The
 * `StateHardening` tests call the hardened XML reader, `sanitizeStateXml` and the finiteness check
 * directly. For well-formed input, they hold the hardened reader to the trees the framework's own
 * reader builds.
 */
#include "parameter_catalogue.h"
#include "processor_test_support.h"
#include "state_hardening.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace quelvane;
using namespace quelvane::testing;

namespace
{
// A state block around arbitrary bytes, as a host would hand it back.
juce::MemoryBlock envelopeBytes (const std::string& bytes)
{
    // The length field is written as zero first and patched once the final block size is known,
    // because the block is built as a stream.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (0);
    out.write (bytes.data(), bytes.size());
    out.writeByte (0);
    auto block = out.getMemoryBlock();
    // The length counts only the text bytes: the whole block minus 4 bytes of leading int, 4 bytes
    // of length and the 1 terminating zero byte. For the 3 bytes "abc", the block is 12 bytes and
    // the length is 3.
    const auto length = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (block.getSize() - 9));
    std::memcpy (static_cast<char*> (block.getData()) + 4, &length, sizeof (length));
    return block;
}

// Passes the string's UTF-8 bytes through unchanged, so callers can also wrap text that is not a
// well-formed state.
juce::MemoryBlock envelope (const juce::String& xmlText)
{
    return envelopeBytes (xmlText.toStdString());
}

// Builds a `Quelvane` root with an XML declaration. `rootAttributes` is spliced in verbatim, so an
// empty string still leaves a valid root tag.
juce::String stateXml (const juce::String& rootAttributes, const juce::String& params)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Quelvane " + rootAttributes + ">" + params + "</Quelvane>";
}

juce::String paramElement (const juce::String& id, const juce::String& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

} // namespace

// Pins the block layout a host stores, byte by byte, so that a change in the writer shows up as a
// failure here.
TEST (StatePersistence, BlockLayout)
{
    QuelvaneProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);

    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    // The leading int goes out low byte first, matching what `envelopeBytes` writes.
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // The length field must equal the text length, which is the block size minus header and
    // terminator.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // The XML text starts right after the 8 header bytes and runs up to the terminating zero byte.
    const juce::String text (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The state is written on a single line, without carriage returns or newlines.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.contains ("<Quelvane "));
    EXPECT_TRUE (text.contains ("quelvaneProgram=\"0\" quelvaneProgramSelected=\"1\""));
    // The default as the catalogue writes it: the float 0.35f, not one of its neighbours.
    const juce::String mix ("<PARAM id=\"mix\" value=\"");
    ASSERT_TRUE (text.contains (mix));
    // `getFloatValue` stops at the closing quote. The written text must therefore parse back to
    // exactly the float 0.35f.
    EXPECT_EQ (text.fromFirstOccurrenceOf (mix, false, false).getFloatValue(), 0.35f);
}

// Saves from one instance and loads into a second, so that nothing can carry over through shared
// objects.
TEST (StatePersistence, RoundTripRestoresEverythingInAFreshInstance)
{
    juce::MemoryBlock block;
    std::vector<float> saved;
    {
        QuelvaneProcessor processor;
        processor.setCurrentProgram (9);
        setPlain (processor, "mix", 0.81f);
        setPlain (processor, "band3Material", 4.0f);
        setPlain (processor, "xover2", 1234.0f);
        setPlain (processor, "band4Solo", 1.0f);
        // Arbitrary properties on the tree root travel with the state alongside the parameters.
        processor.parameterTree().state.setProperty ("editorZoom", 1.25, nullptr);
        processor.parameterTree().state.setProperty ("theme", "spaceAge66", nullptr);
        // `saved` is taken before writing the state, so the comparison covers every parameter, not
        // just the four that were set.
        saved = allValues (processor);
        processor.getStateInformation (block);
    }

    QuelvaneProcessor restored;
    load (restored, block);
    EXPECT_EQ (allValues (restored), saved);
    EXPECT_EQ (restored.getCurrentProgram(), 9);
    EXPECT_TRUE (restored.programChoice().programSelected);
    EXPECT_EQ (static_cast<double> (restored.parameterTree().state["editorZoom"]), 1.25);
    EXPECT_EQ (restored.parameterTree().state["theme"].toString(), "spaceAge66");
    // The program attribute is consumed on load and does not stay behind as a tree property.
    EXPECT_FALSE (restored.parameterTree().state.hasProperty ("quelvaneProgram"));

    juce::MemoryBlock again;
    restored.getStateInformation (again);
    // Saving the restored instance must reproduce the original block byte for byte.
    EXPECT_EQ (again, block);
}

// Each case starts from program 3. The expected program is only ever 7 or 0, so the earlier choice
// is never kept.
TEST (StatePersistence, ProgramAttributes)
{
    struct Case
    {
        const char* attributes;
        int program;
        bool selected;
    };
    // A program is restored only when it is selected and within range. Index 23 and index -1 fall
    // back to 0, unselected. A non-numeric index reads as program 0, while a selected value of "2"
    // still counts as selected.
    const Case cases[] = {
        { "quelvaneProgram=\"7\" quelvaneProgramSelected=\"1\"", 7, true },
        { "quelvaneProgram=\"23\" quelvaneProgramSelected=\"1\"", 0, false },
        { "quelvaneProgram=\"-1\" quelvaneProgramSelected=\"1\"", 0, false },
        { "quelvaneProgram=\"7\" quelvaneProgramSelected=\"0\"", 0, false },
        { "quelvaneProgram=\"7\"", 0, false },
        { "quelvaneProgram=\"abc\" quelvaneProgramSelected=\"2\"", 0, true },
        { "", 0, false },
    };
    for (const auto& c : cases)
    {
        QuelvaneProcessor processor;
        processor.setCurrentProgram (3);
        // Every case also carries `mix`, which shows the parameters load even when the program
        // attributes are rejected.
        load (processor, envelope (stateXml (c.attributes, paramElement ("mix", "0.9"))));
        EXPECT_FLOAT_EQ (plainValue (processor, "mix"), 0.9f) << c.attributes;
        EXPECT_EQ (processor.getCurrentProgram(), c.program) << c.attributes;
        EXPECT_EQ (processor.programChoice().programSelected, c.selected) << c.attributes;
    }
}

// The user preset the sound came from, and whether it was edited since, reopen with the session:
// names that read as numbers included, which the finiteness check must not take for overflows.
TEST (StatePersistence, UserPresetAndItsEditsTravelWithTheState)
{
    struct Case
    {
        juce::String name;
        bool edited;
    };
    // Names such as "Inf", "NaN" and "1e999 Hall" would read as non-finite numbers. An empty name
    // means no user preset, so the program stays selected.
    const Case cases[] = {
        { "My Bowl", true },
        { "My Bowl", false },
        { "Inf", false },
        { "NaN", true },
        { "1e999 Hall", true },
        { "Rock & Roll 'n' Gl\u00f6ckchen", false },
        { "", true }, // a program, edited
        { "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name + (c.edited ? " *" : ""));
        juce::MemoryBlock block;
        {
            QuelvaneProcessor processor;
            // Choosing the user preset after the program means the saved state names the preset,
            // not program 7.
            processor.setCurrentProgram (7);
            setPlain (processor, "mix", 0.6f);
            processor.chooseUserPreset (c.name);
            if (c.edited)
                setPlain (processor, "mix", 0.7f);
            processor.getStateInformation (block);
        }
        QuelvaneProcessor restored;
        // The target instance starts with a different program and preset, so the test can see that
        // `load` overwrites them rather than merely leaving them untouched.
        restored.setCurrentProgram (3);
        restored.chooseUserPreset ("Other");
        load (restored, block);
        EXPECT_FLOAT_EQ (plainValue (restored, "mix"), c.edited ? 0.7f : 0.6f);
        EXPECT_EQ (restored.programChoice().userPreset, c.name);
        EXPECT_EQ (restored.programChoice().modified, c.edited);
        EXPECT_EQ (restored.programChoice().programSelected, c.name.isEmpty()); // a preset is no program
        // The preset name travels as a root attribute and is not left on the parameter tree after
        // loading.
        EXPECT_FALSE (restored.parameterTree().state.hasProperty (vexo_ui::userPresetProperty));
    }
}

// A preset file named with a control character (made outside the window) may be chosen, but its name
// cannot travel: written as a character reference, no XML reader may read the state back. The state
// keeps the sound and leaves the name out.
TEST (StatePersistence, APresetNamedWithAControlCharacterStillSavesALoadableState)
{
    juce::MemoryBlock block;
    {
        QuelvaneProcessor processor;
        setPlain (processor, "mix", 0.6f);
        // Character 0x01 is legal in a `juce::String`, but XML 1.0 cannot represent it, even as a
        // character reference.
        processor.chooseUserPreset (juce::String ("Bad") + juce::String::charToString (0x01) + "Name");
        processor.getStateInformation (block);
    }
    QuelvaneProcessor restored;
    load (restored, block);
    EXPECT_FLOAT_EQ (plainValue (restored, "mix"), 0.6f);
    // The name is dropped entirely, not shortened or replaced.
    EXPECT_EQ (restored.programChoice().userPreset, "");
}

// States from before the name was kept load as they did; a name the store could never have written
// is dropped, the rest of the state loads.
TEST (StatePersistence, UserPresetAttributes)
{
    struct Case
    {
        juce::String attributes;
        juce::String name;
        bool modified;
    };
    // Names with a colon, a leading space, a leading "..", a double space, or more than 128
    // characters are rejected. A name of exactly 128 characters is accepted. A modified flag
    // without a name still loads.
    const Case cases[] = {
        { "", "", false },
        { "quelvaneUserPreset=\"Lead\" quelvanePresetModified=\"1\"", "Lead", true },
        { "quelvaneUserPreset=\"Lead\"", "Lead", false },
        { "quelvanePresetModified=\"1\"", "", true },
        { "quelvaneUserPreset=\"a:b\"", "", false },
        { "quelvaneUserPreset=\" Lead\"", "", false },
        { "quelvaneUserPreset=\"..Lead\"", "", false },
        { "quelvaneUserPreset=\"a  b\"", "", false },
        { "quelvaneUserPreset=\"" + juce::String::repeatedString ("x", 129) + "\"", "", false },
        { "quelvaneUserPreset=\"" + juce::String::repeatedString ("x", 128) + "\"", juce::String::repeatedString ("x", 128), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        QuelvaneProcessor processor;
        // The preset and mix are set before loading, so the expectations show the loaded state
        // replacing them.
        processor.chooseUserPreset ("Before");
        setPlain (processor, "mix", 0.2f);
        load (processor, envelope (stateXml ("quelvaneProgram=\"7\" quelvaneProgramSelected=\"1\" " + c.attributes, paramElement ("mix", "0.9"))));
        EXPECT_FLOAT_EQ (plainValue (processor, "mix"), 0.9f);
        EXPECT_EQ (processor.programChoice().userPreset, c.name);
        EXPECT_EQ (processor.programChoice().modified, c.modified);
        // A rejected name leaves the rest of the root attributes in effect, including the program.
        EXPECT_EQ (processor.getCurrentProgram(), 7);
    }
}

// Only the user's own changes count as edits: not a program's, a preset's or a state's.
TEST (StatePersistence, OnlyEditsMarkTheSoundModified)
{
    // A fresh instance starts unmodified.
    QuelvaneProcessor processor;
    EXPECT_FALSE (processor.programChoice().modified);
    setPlain (processor, "mix", 0.7f);
    EXPECT_TRUE (processor.programChoice().modified);
    // Selecting a program clears the modified flag.
    processor.setCurrentProgram (7);
    EXPECT_FALSE (processor.programChoice().modified);

    // Choosing a user preset deselects the program and clears the modified flag.
    processor.chooseUserPreset ("Lead");
    EXPECT_FALSE (processor.programChoice().programSelected);
    setPlain (processor, "mix", 0.33f);
    EXPECT_TRUE (processor.programChoice().modified);
    processor.renameUserPreset ("Big Lead"); // renaming changes no sound
    EXPECT_TRUE (processor.programChoice().modified);
    EXPECT_EQ (processor.programChoice().userPreset, "Big Lead");

    // A host's program change keeps the name the bar shows.
    processor.setCurrentProgram (2);
    EXPECT_FALSE (processor.programChoice().modified);
    EXPECT_EQ (processor.programChoice().userPreset, "Big Lead");

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    setPlain (processor, "mix", 0.1f);
    // Loading a state clears the modified flag, even though `mix` was changed after saving.
    load (processor, block);
    EXPECT_FALSE (processor.programChoice().modified);
}

// A state carrying the retired `decaySlope` has it mapped onto `air`.
TEST (StatePersistence, RetiredDecaySlopeBecomesAir)
{
    struct Case
    {
        juce::String params;
        float air;
    };
    // The expected values fit air = (1 - slope) / 0.9, clamped to 0..1. For example, 0.5 gives
    // 0.5556 and -5 clamps to 1. A missing value reads as 0.5. An explicit `air` wins whether it
    // comes before or after `decaySlope`.
    const Case cases[] = {
        { paramElement ("decaySlope", "0.1"), 1.0f },
        { paramElement ("decaySlope", "1.0"), 0.0f },
        { paramElement ("decaySlope", "0.5"), 0.5555556f },
        { "<PARAM id=\"decaySlope\"/>", 0.5555556f },
        { paramElement ("decaySlope", "-5"), 1.0f },
        { paramElement ("air", "0.25") + paramElement ("decaySlope", "0.1"), 0.25f },
        { paramElement ("decaySlope", "0.1") + paramElement ("air", "0.25"), 0.25f },
    };
    for (const auto& c : cases)
    {
        QuelvaneProcessor processor;
        load (processor, envelope (stateXml ({}, c.params)));
        // The 0.0006 tolerance allows for `air` being rounded to the parameter's own steps.
        EXPECT_NEAR (plainValue (processor, "air"), c.air, 0.0006f) << c.params;

        juce::MemoryBlock block;
        processor.getStateInformation (block);
        // A re-saved state never writes the retired identifier again.
        EXPECT_FALSE (juce::String (juce::CharPointer_UTF8 (static_cast<const char*> (block.getData()) + 8)).contains ("decaySlope"))
            << c.params;
    }
}

TEST (StatePersistence, RejectedStatesChangeNothing)
{
    const auto valid = stateXml ("quelvaneProgram=\"5\" quelvaneProgramSelected=\"1\"", paramElement ("mix", "0.9"));
    auto oversized = envelope (valid);
    // Zero-padded to one byte over 1 << 20, so the envelope is otherwise valid and only its size
    // is wrong.
    oversized.setSize (1048577, true);
    juce::String deep = "<a>";
    for (int i = 0; i < 100000; ++i)
        deep << "<a>";

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
    };
    // Each block must be refused as a whole. Values that appear valid, like `mix` 0.9, must not be
    // applied when another part of the block fails.
    const std::vector<Case> cases {
        { "oversized", oversized },
        { "truncated", juce::MemoryBlock (envelope (valid).getData(), 7) },
        { "not an envelope", juce::MemoryBlock (valid.toRawUTF8(), valid.getNumBytesAsUTF8()) },
        { "doctype", envelope ("<!DOCTYPE x [<!ELEMENT x ANY>]>" + valid) },
        { "entity", envelope (stateXml ({}, paramElement ("mix", "0.9")) + "<!ENTITY e \"x\">") },
        { "unparsable", envelope ("<Quelvane><PARAM id=\"mix\" value=\"0.9\"></Quelvane>") },
        { "inf", envelope (stateXml ({}, paramElement ("mix", "0.9") + paramElement ("decay", "inf"))) },
        { "nan", envelope (stateXml ({}, paramElement ("mix", "0.9") + paramElement ("decay", "nan"))) },
        { "overflow", envelope (stateXml ({}, paramElement ("mix", "0.9") + paramElement ("decay", "1e999"))) },
        { "non-finite root property", envelope (stateXml ("editorZoom=\"-inf\"", paramElement ("mix", "0.9"))) },
        { "other root", envelope ("<Other>" + paramElement ("mix", "0.9") + "</Other>") },
        { "deep nesting", envelope ("<Quelvane>" + deep) },
        { "repeated attribute", envelope (stateXml ({}, "<PARAM id=\"mix\" value=\"0.9\" value=\"nan\"/>")) },
        { "character reference into the end", envelope (stateXml ({}, paramElement ("mix", "0.9")) + "&#x4") },
        { "overlong UTF-8", envelopeBytes ("<Quelvane theme=\"\xe0\x9e\xa4\"><PARAM id=\"mix\" value=\"0.9\"/></Quelvane>") },
        { "empty envelope", envelope ({}) },
    };

    for (const auto& c : cases)
    {
        QuelvaneProcessor processor;
        processor.setCurrentProgram (2);
        processor.parameterTree().state.setProperty ("theme", "keep", nullptr);
        // A snapshot taken after setting program 2 and the theme, so the test catches a partial
        // load of any kind.
        const auto before = allValues (processor);
        load (processor, c.block);
        EXPECT_EQ (allValues (processor), before) << c.what;
        EXPECT_EQ (processor.getCurrentProgram(), 2) << c.what;
        EXPECT_TRUE (processor.programChoice().programSelected) << c.what;
        EXPECT_EQ (processor.parameterTree().state["theme"].toString(), "keep") << c.what;
    }

    QuelvaneProcessor processor;
    // A null pointer with a nonzero size must be ignored rather than read, and the program stays
    // at its default of 0.
    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST (StateHardening, TextParserLimits)
{
    // The second argument is a size limit. An empty text is refused no matter what the limit is.
    EXPECT_EQ (vexo_ui::parseXmlTextHardened ({}, 100), nullptr);
    // "<a/>" has four characters, so a limit of 3 refuses it and a limit of 4 accepts it.
    EXPECT_EQ (vexo_ui::parseXmlTextHardened ("<a/>", 3), nullptr);
    EXPECT_NE (vexo_ui::parseXmlTextHardened ("<a/>", 4), nullptr);
    // The limit counts code points, not bytes.
    EXPECT_NE (vexo_ui::parseXmlTextHardened (juce::String::fromUTF8 ("<a x=\"\xc3\xa9\xc3\xa9\"/>"), 11), nullptr);
    EXPECT_EQ (vexo_ui::parseXmlTextHardened ("<!DOCTYPE a><a/>", 100), nullptr);
    EXPECT_EQ (vexo_ui::parseXmlTextHardened ("<!DOCTYPE a [<!ENTITY e \"boom\">]><a>&e;</a>", 100), nullptr);
    EXPECT_EQ (vexo_ui::parseXmlTextHardened ("<a><!ENTITY b \"c\"></a>", 100), nullptr);
    // DOCTYPE and ENTITY declarations are refused even when written in lower case.
    EXPECT_EQ (vexo_ui::parseXmlTextHardened ("<!doctype a [<!entity e \"boom\">]><a>&e;</a>", 1000), nullptr);
    EXPECT_EQ (vexo_ui::parseXmlTextHardened ("<a><b></a>", 100), nullptr);
    // References: the five named ones (their names as XML spells them) and complete numeric ones.
    const auto complete = vexo_ui::parseXmlTextHardened ("<a>&#x41;&#66;&amp;&lt;&apos;</a>", 100);
    ASSERT_NE (complete, nullptr);
    EXPECT_EQ (complete->getAllSubText(), "AB&<'");
    // Refused references: unterminated, empty, out of range, unknown, or a named one in the wrong
    // case. The last case also has text after the root closes.
    for (const char* refused : { "<a/>&#x41", "<a>&#x41</a>", "<a>&#</a>", "<a>&#x;</a>", "<a>&#x123456789;</a>",
                                 "<a>&e;</a>", "<a>&LT;</a>", "<a><b>&x</b></a>;<c><d/></c></a>" })
        EXPECT_EQ (vexo_ui::parseXmlTextHardened (refused, 100), nullptr) << refused;
    // The depth limit counts elements: text under the deepest allowed one is no level of its own.
    juce::String open, close;
    // `open` and `close` nest exactly `maxXmlDepth` elements.
    for (int i = 0; i < vexo_ui::maxXmlDepth; ++i)
    {
        open << "<e>";
        close << "</e>";
    }
    // Text inside the deepest allowed element is accepted. One more element, either wrapped around
    // the outside or self-closing inside, is refused.
    EXPECT_NE (vexo_ui::parseXmlTextHardened (open + "p" + close, 1000), nullptr);
    EXPECT_EQ (vexo_ui::parseXmlTextHardened ("<e>" + open + close + "</e>", 1000), nullptr);
    EXPECT_EQ (vexo_ui::parseXmlTextHardened (open + "<e/>" + close, 1000), nullptr);
    // Texts the framework's reader takes, nesting past the limit where its depth was once mispredicted,
    // are not well-formed XML.
    const auto levels = open + "<e/>" + close;
    // Each text hides nested elements inside a malformed attribute, a comment or a processing
    // instruction.
    for (const auto& hidden : { "<r><f x=l\"" + levels + "\"</r>", "<r><f x = <!-- c --> l\"" + levels + "\"</r>",
                                "<r><!--><f x=\"-->" + levels + "\"/></r>", "<?><r x=\"?>" + levels + "\"/>",
                                "<?<\"?><e>" + open + close + "</e>" })
    {
        EXPECT_NE (juce::parseXML (hidden), nullptr) << "the framework's reader takes it: " << hidden;
        EXPECT_EQ (vexo_ui::parseXmlTextHardened (hidden, 1000), nullptr) << hidden;
    }
    // What a value or a comment holds does not count as elements.
    const auto deepValues = vexo_ui::parseXmlTextHardened (open.replace ("<e>", "<e a=\"&lt;i>&lt;i>\">") + close, 2000);
    ASSERT_NE (deepValues, nullptr);
    EXPECT_EQ (deepValues->getStringAttribute ("a"), "<i><i>");
    // The `<c>` inside the comment does not become a child element.
    const auto commented = vexo_ui::parseXmlTextHardened ("<r x='&lt;b>&lt;b>' y = \"a>b\" z=\"\"><!-- <c> --></r>", 1000);
    ASSERT_NE (commented, nullptr);
    EXPECT_EQ (commented->getNumChildElements(), 0);
}

TEST (StateHardening, ProcessingInstructionsOnlyLead)
{
    struct Case
    {
        const char* text;
        bool accepted;
    };
    // A single processing instruction may appear only ahead of the root, after optional
    // whitespace. A second one, or one following a comment, is refused.
    const Case cases[] = {
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", true },
        { "<?app data?><a/>", true },
        { "  <?app data?>\n<a/>", true },
        { "<?xml version=\"1.0\"?><?app data?><a/>", false },
        { "<!-- c --><?app data?><a/>", false },
        { "<?app a?><?app b?><a/>", false },
        { "<a><?p?>b</a>", false },
        { "<a/><?p?>", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vexo_ui::parseXmlTextHardened (c.text, 1000) != nullptr, c.accepted) << c.text;
}

// The tree is built by the state hardening itself: for what the framework writes, and well-formed XML
// in general, it must be the tree the framework's reader would give.
TEST (StateHardening, WellFormedTextReadsAsTheFrameworkReadsIt)
{
    QuelvaneProcessor processor;
    processor.setCurrentProgram (3);
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const juce::String saved (juce::CharPointer_UTF8 (static_cast<const char*> (block.getData()) + 8));

    // A preset document embedding the state as Base64, with a name containing quotes, markup, a
    // tab and a newline.
    juce::XmlElement preset ("VexoUserPreset");
    preset.setAttribute ("name", juce::String::fromUTF8 ("Caf\xc3\xa9 \"quoted\" <&> \ttab\nline"));
    preset.createNewChildElement ("State")->addTextElement (juce::Base64::toBase64 (block.getData(), block.getSize()));

    const juce::String texts[] = {
        saved,
        preset.toString(),
        preset.toString (juce::XmlElement::TextFormat().singleLine()),
        "<a>  one <!-- c --> two &amp; <b/>\r\n three<![CDATA[ <raw> ]]><![CDATA[   ]]>  </a>",
        "<a>\n  <b x=\"1\"/>\n  <c>\n  </c>\n</a>",
        juce::String::fromUTF8 ("<a x=\"\xe2\x82\xac\">\xf0\x9f\x8e\xb9</a>"),
    };
    for (const auto& text : texts)
    {
        // The 1 << 20 limit is large enough that none of these texts is refused for its size.
        const auto ours = vexo_ui::parseXmlTextHardened (text, 1 << 20);
        const auto framework = juce::parseXML (text);
        ASSERT_NE (ours, nullptr) << text;
        ASSERT_NE (framework, nullptr) << text;
        // Passing false to `isEquivalentTo` means the order of attributes must match as well.
        EXPECT_TRUE (ours->isEquivalentTo (framework.get(), false)) << text << "\nours:\n"
                                                                    << ours->toString()
                                                                    << "\nthe framework's:\n"
                                                                    << framework->toString();
    }

    // A byte order mark the framework's reader refuses is read as XML allows.
    const auto marked = vexo_ui::parseXmlTextHardened (juce::String::fromUTF8 ("\xef\xbb\xbf") + saved, 1 << 20);
    ASSERT_NE (marked, nullptr);
    EXPECT_TRUE (marked->isEquivalentTo (juce::parseXML (saved).get(), false));

    // Reading through the full envelope must give the same tree as the framework's own binary
    // reader.
    const auto fromBlock = vexo_ui::sanitizeStateXml (block.getData(), static_cast<int> (block.getSize()), 1 << 20);
    ASSERT_NE (fromBlock, nullptr);
    EXPECT_TRUE (fromBlock->isEquivalentTo (juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize())).get(), false));
}

TEST (StateHardening, FiniteCheckReadsNumbersAndNumericText)
{
    struct Case
    {
        juce::var value;
        bool finite;
    };
    // Numbers and numeric text count as not finite when they overflow, are infinite or are NaN.
    // Text that is not a number, whitespace and booleans all count as finite.
    const Case cases[] = {
        { 1, true },
        { juce::int64 (5), true },
        { 0.5, true },
        { std::numeric_limits<double>::infinity(), false },
        { std::nan (""), false },
        { "0.5", true },
        { "  1e999 ", false },
        { "-inf", false },
        { "NaN", false },
        { "theme name", true },
        { "   ", true },
        { true, true },
    };
    for (const auto& c : cases)
    {
        juce::ValueTree root ("Quelvane");
        juce::ValueTree child ("PARAM");
        child.setProperty ("value", c.value, nullptr);
        root.appendChild (child, nullptr);
        EXPECT_EQ (vexo_ui::stateTreeAllFinite (root), c.finite) << c.value.toString();
    }
}
