/*
 * Tests for the user preset store, which saves, loads, renames, deletes and lists preset files
 * under a root folder passed to it. Every fixture test uses its own temporary root, so files land
 * in root/VexoAudio/Quelvane/Presets and are removed afterwards. Helpers take snapshots of
 * processor state, move parameters off their defaults, and hand-build preset XML or state blocks
 * so that malformed files can be fed to the loader. The tests cover name sanitising,
 * format-version parsing, rejecting bad files without touching the processor, the 65536-byte limit
 * and overwrites that keep the old file if they fail. The last test runs the command-line render
 * tool as a child process and checks that it and the store read each other's presets.
 */
#include "parameter_catalogue.h"
#include "preset_store.h"
#include "processor_test_support.h"
#include "unique_temporary_path.h"
#include "wav_file_writer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#if JUCE_LINUX || JUCE_MAC
#include <csignal>
#include <sys/resource.h>
#endif

using namespace quelvane;
using namespace quelvane::testing;
using vexo_ui::PresetStore;

namespace
{
// A comparable picture of everything a preset load may change: the plain parameter values, the
// current program and the program-selected flag. Equality needs all three to match, so a load that
// changes even one of them is caught.
struct Snapshot
{
    // Plain values in getParameters() order. Two snapshots line up index by index only when they
    // come from the same processor type.
    std::vector<float> values;
    int program = 0;
    bool selected = false;

    bool operator== (const Snapshot& other) const
    {
        return values == other.values && program == other.program && selected == other.selected;
    }
};

Snapshot snapshotOf (QuelvaneProcessor& processor)
{
    Snapshot s;
    // Only parameters that carry an ID can be read through plainValue, so the dynamic_cast skips
    // any others.
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            s.values.push_back (plainValue (processor, withId->paramID));
    s.program = processor.getCurrentProgram();
    s.selected = processor.programChoice().programSelected;
    return s;
}

// Moves every parameter away from its default, to a spot that differs per parameter.
void setEveryParameter (QuelvaneProcessor& processor, float offset)
{
    int i = 0;
    // i counts every parameter, and each one is set to the normalised value fmod(offset + 0.137 i,
    // 1). With offset 0.31, parameter 0 gets 0.31, parameter 1 gets 0.447 and parameter 8 gets
    // 1.406, which wraps to 0.406.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (std::fmod (offset + 0.137f * static_cast<float> (i++), 1.0f));
}

// Exact file contents, so a test can prove that a failed operation left a preset byte-for-byte
// unchanged.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// A state block around arbitrary text, as the processor writes it.
juce::String envelopeBase64 (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    // parseXML is dereferenced without a check, so xmlText must be well-formed. The result is a
    // state block built the same way the processor builds one, but holding any XML the test wants.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), block);
    return juce::Base64::toBase64 (block.getData(), block.getSize());
}

// The envelope of a text the framework's XML writer would not produce (a DOCTYPE).
juce::String rawEnvelopeBase64 (const juce::String& xmlText)
{
    // Builds the block by hand: a fixed leading int, a byte count that includes the terminating
    // zero, the UTF-8 bytes, then that zero. For "<a/>" the count written is 5.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (xmlText.getNumBytesAsUTF8()) + 1);
    out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    out.writeByte (0);
    return juce::Base64::toBase64 (out.getData(), out.getDataSize());
}

// The defaults name this product and format version 1. A field set to nullopt drops its attribute,
// and a missing state leaves out the State child, so each test can break one thing at a time.
struct PresetFields
{
    std::optional<juce::String> product = juce::String ("Quelvane");
    std::optional<juce::String> formatVersion = juce::String ("1");
    std::optional<juce::String> state; // Base64 text of the State child; none leaves it out
    juce::String padding; // an extra attribute, to reach a given file size
};

juce::String presetText (const PresetFields& fields)
{
    // The name is always "Crafted" whatever file name the text is saved under. Attributes come in
    // the order name, product, formatVersion, padding.
    juce::XmlElement xml ("VexoUserPreset");
    xml.setAttribute ("name", "Crafted");
    if (fields.product)
        xml.setAttribute ("product", *fields.product);
    if (fields.formatVersion)
        xml.setAttribute ("formatVersion", *fields.formatVersion);
    if (fields.padding.isNotEmpty())
        xml.setAttribute ("padding", fields.padding);
    if (fields.state)
        xml.createNewChildElement ("State")->addTextElement (*fields.state);
    return xml.toString();
}

// A valid preset text of exactly `bytes` bytes.
juce::String presetTextOfSize (PresetFields fields, int bytes)
{
    // Measures the text with one padding character first. The padding is only ASCII 'x' with no
    // escaping, so each extra character adds exactly one byte.
    fields.padding = "x";
    const auto base = static_cast<int> (presetText (fields).getNumBytesAsUTF8());
    // The final size is base - 1 + (1 + bytes - base) = bytes. For example, base 300 and bytes
    // 65536 give 65237 padding characters. If bytes were below base the count would be zero or
    // negative, the padding would be empty and the attribute would vanish, so callers must ask for
    // more than the minimal text.
    fields.padding = juce::String::repeatedString ("x", 1 + bytes - base);
    return presetText (fields);
}

class PresetStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Checked before anything is created, so a store that ignores the given root fails the
        // test instead of writing beside real presets.
        ASSERT_TRUE (store.presetsDir().isAChildOf (root)); // never the user's real folder
        ASSERT_TRUE (root.createDirectory().wasOk());
    }

    // Deletes the whole root, including every preset and stray file a test left there.
    void TearDown() override { root.deleteRecursively(); }

    juce::File dir() const { return store.presetsDir(); }

    // Writes raw text into the presets folder without going through the store, so the loader can
    // be handed files the store would never write.
    void writeFile (const juce::String& name, const juce::String& text)
    {
        ASSERT_TRUE (dir().createDirectory().wasOk());
        // createDirectory also succeeds when the folder is already there. The null line-ending
        // argument keeps the text's own line endings, which keeps sizes from presetTextOfSize
        // exact.
        ASSERT_TRUE (dir().getChildFile (name + ".vexopreset").replaceWithText (text, false, false, nullptr));
    }

    // Every file below the test's root folder, as paths relative to it.
    juce::StringArray filesUnderRoot() const
    {
        juce::StringArray paths;
        for (const auto& f : root.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            paths.add (f.getRelativePathFrom (root));
        // A case-sensitive sort gives a fixed order, so a whole list can be compared at once.
        paths.sort (false);
        return paths;
    }

    // A State that the store accepts, saved from a processor whose mix is `mix`.
    juce::String stateWithMix (float mix)
    {
        // Uses a separate processor so the fixture's processor keeps its values. The returned
        // Base64 is the exact block a real save would embed.
        QuelvaneProcessor other;
        setPlain (other, param::mix.id(), mix);
        juce::MemoryBlock block;
        other.getStateInformation (block);
        return juce::Base64::toBase64 (block.getData(), block.getSize());
    }

    // root is declared before store, so it is already set when the store is built with it.
    const juce::File root = quelvane::test::uniqueTemporaryPath ("quelvane-preset-test");
    QuelvaneProcessor processor;
    PresetStore store { processor, "Quelvane", root };
};
} // namespace

// Looking up presets must not create folders. The folder appears only with the first save. fileFor
// trims the name before building the path.
TEST_F (PresetStoreTest, FolderIsUnderTheGivenRootAndAppearsOnlyOnSave)
{
    EXPECT_EQ (dir(), root.getChildFile ("VexoAudio/Quelvane/Presets"));
    EXPECT_TRUE (store.listUserPresets().isEmpty());
    EXPECT_FALSE (store.userPresetExists ("Lead"));
    EXPECT_FALSE (root.getChildFile ("VexoAudio").exists()); // looking creates nothing

    ASSERT_TRUE (store.saveUserPreset ("Lead", false).wasOk());
    EXPECT_EQ (filesUnderRoot(), juce::StringArray ("VexoAudio/Quelvane/Presets/Lead.vexopreset"));
    EXPECT_EQ (store.fileFor ("  Lead "), dir().getChildFile ("Lead.vexopreset"));

    // An empty root makes the store fall back to the per-user application data folder. The store
    // is only built and queried here, never saved with.
    PresetStore perUser (processor, "Quelvane", juce::File());
    EXPECT_EQ (perUser.presetsDir(), juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                         .getChildFile ("VexoAudio/Quelvane/Presets"));
}

TEST_F (PresetStoreTest, SanitisedNamesStayInsideThePresetsFolder)
{
    // Each input is paired with what sanitizeName must return. Quotes, separators and the other
    // listed punctuation are removed, runs of spaces collapse to one, leading dots and spaces go,
    // and a name left empty is refused.
    const std::pair<const char*, const char*> cases[] = {
        { "  ..My: Preset?  ", "My Preset" },
        { "a  b   c", "a b c" },
        { "../x", "x" },
        { "a/b", "ab" },
        { "..\\..\\y", "y" },
        { "/etc/passwd", "etcpasswd" },
        { ". . .x", "x" },
        { "x..", "x.." },
        { "~", "~" }, // a leading "~" means the home folder to the framework's path joiner
        { "~/evil", "~evil" },
        { "~root", "~root" },
        { "\"#@,;:<>*^|?\\/ok", "ok" },
        { "", "" },
        { "   ", "" },
        { "..", "" },
        { "...", "" },
        { " . / \\ ", "" },
        { "\"#@,;:<>*^|?\\/", "" },
        { "tab\there\x01\x1f", "tabhere" }, // control characters, which no saved state could hold
        { "\x02\x03", "" },
    };
    for (const auto& [input, expected] : cases)
    {
        SCOPED_TRACE (input);
        EXPECT_EQ (PresetStore::sanitizeName (input), expected);
        // Checked for every input, including those that clean to nothing, so no name can point
        // outside the presets folder.
        EXPECT_EQ (store.fileFor (input).getParentDirectory(), dir());

        // Overwrite is allowed because several inputs clean to the same name ("../x" and ". . .x"
        // both give "x"), and the second save must still succeed.
        const auto result = store.saveUserPreset (input, true);
        if (juce::String (expected).isEmpty())
        {
            EXPECT_EQ (result.getErrorMessage(), "Please enter a valid preset name.");
            EXPECT_FALSE (store.userPresetExists (input));
            continue;
        }
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_TRUE (store.userPresetExists (input));
        // Exactly one file with the cleaned name, which shows that the lookup and the save agree
        // on the path.
        EXPECT_TRUE (dir().findChildFiles (juce::File::findFiles, false, juce::String (expected) + ".vexopreset").size() == 1);
        EXPECT_TRUE (store.loadUserPreset (input).wasOk());
    }
    // A name of "~" must not have been taken as a path relative to the process, so nothing may
    // appear in the working folder.
    EXPECT_FALSE (juce::File (juce::File::getCurrentWorkingDirectory().getFullPathName() + "/~.vexopreset").exists());

    // Everything written is a preset directly in the folder.
    for (const auto& path : filesUnderRoot())
        EXPECT_TRUE (path.startsWith ("VexoAudio/Quelvane/Presets/") && ! path.fromFirstOccurrenceOf ("Presets/", false, false).containsChar ('/'))
            << path;
    // The distinct non-empty cleaned names are My Preset, a b c, x, ab, y, etcpasswd, x.., ~,
    // ~evil, ~root, ok and tabhere, which makes 12.
    EXPECT_EQ (store.listUserPresets().size(), 12);
}

TEST_F (PresetStoreTest, LongNamesAreCutTo128CharactersKeepingAShortEnding)
{
    const auto a = [] (int n) { return juce::String::repeatedString ("a", n); };
    // Plain text is cut to its first 128 characters.
    EXPECT_EQ (PresetStore::sanitizeName (a (200)), a (128));
    // A short ending after the last dot is kept whole. Here 125 a's plus ".ab" make 128.
    EXPECT_EQ (PresetStore::sanitizeName (a (130) + ".ab"), a (125) + ".ab");
    // This 16-character ending is not kept, so the name is a plain prefix cut.
    EXPECT_EQ (PresetStore::sanitizeName (a (120) + ".abcdefghijklmno"), (a (120) + ".abcdefghijklmno").substring (0, 128));
    // Separators and outer spaces go before the length cut, so all 128 letters survive.
    EXPECT_EQ (PresetStore::sanitizeName ("//" + a (128) + "  "), a (128));
}

TEST_F (PresetStoreTest, SavingTwiceNeedsTheOverwriteFlag)
{
    // The first save in each pass always overwrites, so the second pass starts from an existing
    // file just like the first.
    for (const bool overwrite : { false, true })
    {
        SCOPED_TRACE (overwrite);
        setPlain (processor, param::mix.id(), 0.2f);
        ASSERT_TRUE (store.saveUserPreset ("Lead", true).wasOk());
        const auto before = bytesOf (store.fileFor ("Lead"));

        setPlain (processor, param::mix.id(), 0.8f);
        // The padded name cleans to "Lead", so it collides with the saved preset. The error
        // message quotes the cleaned name.
        const auto result = store.saveUserPreset (" Lead ", overwrite);
        if (overwrite)
            EXPECT_TRUE (result.wasOk());
        else
        {
            EXPECT_EQ (result.getErrorMessage(), "A preset named \"Lead\" already exists.");
            EXPECT_EQ (bytesOf (store.fileFor ("Lead")), before);
        }

        ASSERT_TRUE (store.loadUserPreset ("Lead").wasOk());
        // A refused save must leave the old mix of 0.2 in the file. An accepted one stores 0.8.
        EXPECT_FLOAT_EQ (plainValue (processor, param::mix.id()), overwrite ? 0.8f : 0.2f);
    }
}

TEST_F (PresetStoreTest, FileIsVexoUserPresetXmlWithCrLfAndNoByteOrderMark)
{
    setPlain (processor, param::mix.id(), 0.3f);
    ASSERT_TRUE (store.saveUserPreset ("  My:  Lead ", false).wasOk());
    EXPECT_EQ (dir().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 1);
    // Comparing this count with the one that skips hidden files shows that no hidden temporary
    // file from the save is left behind.
    EXPECT_EQ (dir().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1); // no temporary left behind

    const auto bytes = bytesOf (store.fileFor ("My Lead"));
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), static_cast<int> (bytes.getSize()));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (text.contains ("\r\n"));
    // After every CRLF pair is removed, any CR or LF left over would be a bare line ending.
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VexoUserPreset");
    // Exactly three attributes in a fixed order, with the name stored in its cleaned form.
    ASSERT_EQ (xml->getNumAttributes(), 3);
    EXPECT_EQ (xml->getAttributeName (0), "name");
    EXPECT_EQ (xml->getAttributeValue (0), "My Lead");
    EXPECT_EQ (xml->getAttributeName (1), "product");
    EXPECT_EQ (xml->getAttributeValue (1), "Quelvane");
    EXPECT_EQ (xml->getAttributeName (2), "formatVersion");
    EXPECT_EQ (xml->getAttributeValue (2), "1");

    ASSERT_NE (xml->getChildByName ("State"), nullptr);
    const auto stateText = xml->getChildByName ("State")->getAllSubText();
    // The Base64 state is a single run with no spaces or line breaks.
    EXPECT_FALSE (stateText.containsAnyOf (" \r\n"));
    juce::MemoryOutputStream decoded;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (decoded, stateText));
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // The decoded bytes equal a fresh getStateInformation call, so the State child holds the
    // processor's block unchanged.
    EXPECT_EQ (decoded.getMemoryBlock(), state);
}

TEST_F (PresetStoreTest, SaveThenLoadRestoresEveryParameterAndTheProgram)
{
    setEveryParameter (processor, 0.31f);
    // Puts program 7 and the selected flag into the state, so the program choice must survive a
    // save and reload as well.
    processor.restoreProgramChoice ({ 7, true, {}, false });
    const auto saved = snapshotOf (processor);
    ASSERT_TRUE (store.saveUserPreset ("Everything", false).wasOk());

    QuelvaneProcessor fresh;
    // Without this precondition a load that did nothing would still pass the check below.
    ASSERT_FALSE (snapshotOf (fresh) == saved);
    PresetStore freshStore (fresh, "Quelvane", root);
    ASSERT_TRUE (freshStore.loadUserPreset ("Everything").wasOk());
    EXPECT_TRUE (snapshotOf (fresh) == saved);
}

TEST_F (PresetStoreTest, FormatVersionTable)
{
    // The version is trimmed and read as unsigned decimal digits. Leading zeros are fine up to six
    // characters, and seven or more digits count as unsupported. Zero is unsupported, anything
    // above 1 is newer, and signs, dots, letters or blanks are invalid.
    const std::pair<std::optional<juce::String>, const char*> cases[] = {
        { juce::String ("1"), "" },
        { juce::String (" 1 "), "" },
        { juce::String ("01"), "" },
        { juce::String ("000001"), "" },
        { juce::String ("1.0"), "That preset file has an invalid format version." },
        { juce::String ("abc"), "That preset file has an invalid format version." },
        { juce::String ("-1"), "That preset file has an invalid format version." },
        { juce::String ("+1"), "That preset file has an invalid format version." },
        { juce::String (""), "That preset file has an invalid format version." },
        { juce::String ("  "), "That preset file has an invalid format version." },
        { juce::String ("0"), "That preset file has an unsupported format version." },
        { juce::String ("1234567"), "That preset file has an unsupported format version." },
        { juce::String ("0000001"), "That preset file has an unsupported format version." },
        { juce::String ("2"), "That preset was saved by a newer version of this plug-in." },
        { juce::String ("999999"), "That preset was saved by a newer version of this plug-in." },
        { std::nullopt, "That preset file is missing its format version." },
    };
    // One valid state, carrying mix 0.61, is built once and reused, so only the version differs
    // between cases.
    const auto state = stateWithMix (0.61f);
    for (const auto& [version, expected] : cases)
    {
        SCOPED_TRACE (version.value_or ("(missing)"));
        // mix is reset to 0.1 before each load, so the check below tells a successful load (0.61)
        // from a refused one (0.1).
        setPlain (processor, param::mix.id(), 0.1f);
        PresetFields fields;
        fields.formatVersion = version;
        fields.state = state;
        writeFile ("V", presetText (fields));

        const auto result = store.loadUserPreset ("V");
        EXPECT_EQ (result.getErrorMessage(), expected);
        EXPECT_FLOAT_EQ (plainValue (processor, param::mix.id()), result.wasOk() ? 0.61f : 0.1f);
    }
}

TEST_F (PresetStoreTest, RejectedPresetsLeaveTheProcessorUntouched)
{
    struct Case
    {
        const char* what;
        juce::String text;
        const char* message;
    };

    const auto valid = stateWithMix (0.61f);
    // Builds a preset that would load and then applies one change, so each case differs from a
    // good file in just one respect.
    const auto with = [&] (std::function<void (PresetFields&)> change) {
        PresetFields fields;
        fields.state = valid;
        change (fields);
        return presetText (fields);
    };

    const Case cases[] = {
        { "not XML", "just some text", "That preset file is not a valid Vexo preset." },
        { "another root", "<?xml version=\"1.0\"?><OtherPreset product=\"Quelvane\" formatVersion=\"1\"/>",
          "That preset file is not a valid Vexo preset." },
        { "DOCTYPE in the file", "<!DOCTYPE x>" + with ([] (auto&) {}), "That preset file is not a valid Vexo preset." },
        { "product missing", with ([] (auto& f) { f.product.reset(); }), "That preset was made for , not Quelvane." },
        { "another product", with ([] (auto& f) { f.product = "Zephyr"; }), "That preset was made for Zephyr, not Quelvane." },
        { "product in other case", with ([] (auto& f) { f.product = "quelvane"; }), "That preset was made for quelvane, not Quelvane." },
        { "no State", with ([] (auto& f) { f.state.reset(); }), "That preset file is missing its state data." },
        { "State not Base64", with ([] (auto& f) { f.state = "not base64!"; }), "That preset file is corrupt." },
        { "State truncated Base64", with ([&] (auto& f) { f.state = valid.dropLastCharacters (1); }), "That preset file is corrupt." },
        { "State empty", with ([] (auto& f) { f.state = "  "; }), "That preset file is corrupt." },
        { "State too short", with ([] (auto& f) { f.state = "QUJD"; }), "That preset file's state data is corrupt." },
        { "State with DOCTYPE",
          with ([] (auto& f) { f.state = rawEnvelopeBase64 ("<!DOCTYPE Quelvane><Quelvane><PARAM id=\"mix\" value=\"0.61\"/></Quelvane>"); }),
          "That preset file's state data is corrupt." },
        { "State with NaN",
          with ([] (auto& f) { f.state = envelopeBase64 ("<Quelvane><PARAM id=\"mix\" value=\"nan\"/></Quelvane>"); }),
          "That preset file's state data is corrupt." },
        { "State of another kind",
          with ([] (auto& f) { f.state = envelopeBase64 ("<Zephyr><PARAM id=\"mix\" value=\"0.61\"/></Zephyr>"); }),
          "That preset file's state data is corrupt." },
    };

    // Moving every parameter and the program away from their defaults means a load that resets
    // anything before failing would change the snapshot.
    setEveryParameter (processor, 0.55f);
    auto choice = processor.programChoice();
    choice.program = 4;
    processor.restoreProgramChoice (choice);
    const auto before = snapshotOf (processor);

    EXPECT_EQ (store.loadUserPreset ("Nowhere").getErrorMessage(), "That preset no longer exists.");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The same file is rewritten for each case, and the processor must match the snapshot
        // after every refused load.
        writeFile ("Bad", c.text);
        EXPECT_EQ (store.loadUserPreset ("Bad").getErrorMessage(), c.message);
        EXPECT_TRUE (snapshotOf (processor) == before);
    }

    // Not UTF-8 at all.
    const char latin1[] = "<?xml version=\"1.0\"?><VexoUserPreset product=\"Caf\xe9\"/>";
    // The size excludes the literal's terminating zero, so the file holds only the text.
    ASSERT_TRUE (store.fileFor ("Bad").replaceWithData (latin1, sizeof (latin1) - 1));
    EXPECT_EQ (store.loadUserPreset ("Bad").getErrorMessage(), "That preset file is not a valid Vexo preset.");
    EXPECT_TRUE (snapshotOf (processor) == before);
}

TEST_F (PresetStoreTest, FilesOver65536BytesAreNotRead)
{
    PresetFields fields;
    fields.state = stateWithMix (0.61f);
    // 65536 bytes is the largest file that loads. One byte more is refused with its own message
    // and the processor is left unchanged.
    for (const auto& [size, message] : { std::pair<int, const char*> { 65536, "" }, { 65537, "That preset file is too large." } })
    {
        SCOPED_TRACE (size);
        setPlain (processor, param::mix.id(), 0.1f);
        writeFile ("Big", presetTextOfSize (fields, size));
        // Guards the helper itself, since a wrong size would make the limit check meaningless.
        ASSERT_EQ (store.fileFor ("Big").getSize(), size);
        const auto result = store.loadUserPreset ("Big");
        EXPECT_EQ (result.getErrorMessage(), message);
        EXPECT_FLOAT_EQ (plainValue (processor, param::mix.id()), result.wasOk() ? 0.61f : 0.1f);
    }
}

TEST_F (PresetStoreTest, SaveRefusesAPresetThatCouldNotBeLoadedBack)
{
    ASSERT_TRUE (store.saveUserPreset ("Big", false).wasOk());
    const auto before = bytesOf (store.fileFor ("Big"));

    // A 70000-character property in the state tree pushes the saved file past the load limit.
    processor.parameterTree().state.setProperty ("theme", juce::String::repeatedString ("x", 70000), nullptr);
    // The save is refused, the existing file keeps its exact old bytes, and a new name is not
    // created either.
    EXPECT_EQ (store.saveUserPreset ("Big", true).getErrorMessage(), "Could not write the preset file.");
    EXPECT_EQ (bytesOf (store.fileFor ("Big")), before);
    EXPECT_FALSE (store.saveUserPreset ("Other", false).wasOk());
    EXPECT_FALSE (store.userPresetExists ("Other"));
}

TEST_F (PresetStoreTest, SaveFailsWhenThePresetsFolderCannotBeCreated)
{
    // A plain file at the first folder level blocks creating the presets folder.
    ASSERT_TRUE (root.getChildFile ("VexoAudio").replaceWithText ("a file in the way"));
    EXPECT_EQ (store.saveUserPreset ("Lead", false).getErrorMessage(), "Could not create the presets folder.");
}

#if JUCE_LINUX || JUCE_MAC
// A full disk mid-write: the file size limit makes the write fail part-way, as a full disk does.
TEST_F (PresetStoreTest, AFailedOverwriteKeepsTheOldPresetWhole)
{
    setPlain (processor, param::mix.id(), 0.2f);
    ASSERT_TRUE (store.saveUserPreset ("Lead", false).wasOk());
    const auto before = bytesOf (store.fileFor ("Lead"));
    setPlain (processor, param::mix.id(), 0.8f);

    rlimit original {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &original), 0);
    // The file-size signal is ignored so that going over the limit makes the write fail instead of
    // ending the test process. The previous handler is kept for restoring.
    auto* previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = original;
    // Only the soft limit drops, to 1000 bytes, which is smaller than a saved preset, so the write
    // stops part-way.
    small.rlim_cur = 1000;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);
    const auto result = store.saveUserPreset ("Lead", true);
    // Both the limit and the handler are restored right after the save, before any check can stop
    // the test, so later writes are not capped.
    setrlimit (RLIMIT_FSIZE, &original);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (result.getErrorMessage(), "Could not write the preset file.");
    EXPECT_EQ (bytesOf (store.fileFor ("Lead")), before);
    // After the failed write only the old preset remains in the folder, with no partial or
    // temporary file, and it still loads with its old mix of 0.2.
    EXPECT_EQ (dir().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    ASSERT_TRUE (store.loadUserPreset ("Lead").wasOk());
    EXPECT_FLOAT_EQ (plainValue (processor, param::mix.id()), 0.2f);
}
#endif

TEST_F (PresetStoreTest, RenameMovesTheFileAndUpdatesTheStoredName)
{
    setPlain (processor, param::mix.id(), 0.4f);
    ASSERT_TRUE (store.saveUserPreset ("Lead", false).wasOk());

    // The new name is cleaned to "Warm Pad". The file is moved rather than copied, and the name
    // stored inside it is updated too.
    ASSERT_TRUE (store.renameUserPreset ("Lead", " Warm:  Pad ").wasOk());
    EXPECT_EQ (store.listUserPresets(), juce::StringArray ("Warm Pad"));
    EXPECT_EQ (dir().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    const auto xml = juce::parseXML (store.fileFor ("Warm Pad"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("name"), "Warm Pad");

    setPlain (processor, param::mix.id(), 0.9f);
    ASSERT_TRUE (store.loadUserPreset ("Warm Pad").wasOk());
    EXPECT_FLOAT_EQ (plainValue (processor, param::mix.id()), 0.4f);

    // Renaming a preset to its own name succeeds and leaves it listed and loadable.
    ASSERT_TRUE (store.renameUserPreset ("Warm Pad", "Warm Pad").wasOk());
    EXPECT_EQ (store.listUserPresets(), juce::StringArray ("Warm Pad"));
    EXPECT_TRUE (store.loadUserPreset ("Warm Pad").wasOk());
}

TEST_F (PresetStoreTest, RenameFailuresTouchNothing)
{
    setPlain (processor, param::mix.id(), 0.2f);
    ASSERT_TRUE (store.saveUserPreset ("A", false).wasOk());
    setPlain (processor, param::mix.id(), 0.8f);
    ASSERT_TRUE (store.saveUserPreset ("B", false).wasOk());
    const auto a = bytesOf (store.fileFor ("A"));
    const auto b = bytesOf (store.fileFor ("B"));

    // The target name is cleaned before the collision check, so " B " and "../B" both hit B. A
    // target that cleans to nothing and a missing source give their own messages.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        { "A", "B", "A preset named \"B\" already exists." },
        { "A", " B ", "A preset named \"B\" already exists." },
        { "A", "../B", "A preset named \"B\" already exists." },
        { "A", "...", "Please enter a valid preset name." },
        { "Missing", "C", "That preset no longer exists." },
    };
    for (const auto& [from, to, message] : cases)
    {
        SCOPED_TRACE (juce::String (from) + " -> " + to);
        EXPECT_EQ (store.renameUserPreset (from, to).getErrorMessage(), message);
        // After every failed rename both files keep their exact bytes and the list is unchanged.
        EXPECT_EQ (bytesOf (store.fileFor ("A")), a);
        EXPECT_EQ (bytesOf (store.fileFor ("B")), b);
        EXPECT_EQ (store.listUserPresets(), juce::StringArray ("A", "B"));
    }
}

TEST_F (PresetStoreTest, RenameNeverMakesAPresetTooLargeToLoad)
{
    PresetFields fields;
    fields.state = stateWithMix (0.61f);
    // The file is named "a" while its stored name is "Crafted", and it sits 6 bytes under the
    // limit.
    writeFile ("a", presetTextOfSize (fields, 65530));
    const auto before = bytesOf (store.fileFor ("a"));

    const auto longName = "a name long enough to grow the file past the limit";
    ASSERT_TRUE (store.renameUserPreset ("a", longName).wasOk());
    // The bytes stay exactly as they were under the long new name, and the preset still loads.
    EXPECT_EQ (bytesOf (store.fileFor (longName)), before);
    EXPECT_TRUE (store.loadUserPreset (longName).wasOk());
    EXPECT_FLOAT_EQ (plainValue (processor, param::mix.id()), 0.61f);
}

TEST_F (PresetStoreTest, DeleteRemovesOnlyThatPreset)
{
    ASSERT_TRUE (store.saveUserPreset ("A", false).wasOk());
    ASSERT_TRUE (store.saveUserPreset ("B", false).wasOk());
    // The name is trimmed before deleting, so " A " removes A and leaves B alone.
    EXPECT_TRUE (store.deleteUserPreset (" A ").wasOk());
    EXPECT_EQ (store.listUserPresets(), juce::StringArray ("B"));
    EXPECT_EQ (store.deleteUserPreset ("A").getErrorMessage(), "That preset no longer exists.");
    // ".." cleans to nothing and is reported as a missing preset, not as an invalid name.
    EXPECT_EQ (store.deleteUserPreset ("..").getErrorMessage(), "That preset no longer exists.");
    EXPECT_EQ (store.listUserPresets(), juce::StringArray ("B"));
}

TEST_F (PresetStoreTest, ListHoldsOnlyPresetFilesSortedIgnoringCase)
{
    // The names differ only in case or start with a digit or an accented letter, to pin down the
    // sort order.
    for (const auto* name : { "beta", "Gamma", "alpha", "Beta", "10 Room", "Ábside" })
        ASSERT_TRUE (store.saveUserPreset (juce::String::fromUTF8 (name), false).wasOk());
    // A non-preset file, a folder with the preset extension, a file nested inside that folder and
    // a dot-named temporary file must all be left out of the list.
    ASSERT_TRUE (dir().getChildFile ("notes.txt").replaceWithText ("x"));
    ASSERT_TRUE (dir().getChildFile ("Folder.vexopreset").createDirectory().wasOk());
    ASSERT_TRUE (dir().getChildFile ("Folder.vexopreset/Inner.vexopreset").replaceWithText ("x"));
    ASSERT_TRUE (dir().getChildFile (".beta.vexopreset-1a2b3c4d.tmp").replaceWithText ("x"));

    // Ignoring case, "Beta" and "beta" sit together, digits come first, and the accented name
    // sorts after every plain ASCII name.
    juce::StringArray expected { "10 Room", "alpha", "Beta", "beta", "Gamma" };
    expected.add (juce::String::fromUTF8 ("Ábside"));
    EXPECT_EQ (store.listUserPresets(), expected);
    // A folder with the preset extension does not count as a preset.
    EXPECT_FALSE (store.userPresetExists ("Folder"));
    EXPECT_FALSE (store.userPresetExists ("notes"));
    EXPECT_TRUE (store.userPresetExists ("Gamma"));
}

TEST (PresetRenderTool, SavesAndLoadsUserPresets)
{
    const auto folder = quelvane::test::uniqueTemporaryPath ("quelvane-render-preset-test");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto input = folder.getChildFile ("in.wav");
    {
        // A 0.1-second silent mono input (4410 samples at 44100 Hz) is enough for the tool to run.
        juce::AudioBuffer<float> silence (1, 4410);
        silence.clear();
        // The writer lives in an inner scope, so it is destroyed before the tool opens the file.
        const auto writer = quelvane::testing::createWavWriter (input, 44100.0, 1, 16);
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples()));
    }

    const auto run = [&] (juce::StringArray args, juce::String& output) {
        // QUELVANE_RENDER_TOOL is the tool's path. Every run shares the presets folder, a zero
        // tail, the input and the output file.
        args.insert (0, QUELVANE_RENDER_TOOL);
        args.addArray ({ "--presets-dir", folder.getFullPathName(), "--tail", "0", input.getFullPathName(),
                         folder.getChildFile ("out.wav").getFullPathName() });
        juce::ChildProcess process;
        // A start failure returns -1, which no expected exit code matches. The output is read
        // before waiting up to 60 seconds for the exit code.
        if (! process.start (args))
            return -1;
        output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        return static_cast<int> (process.getExitCode());
    };

    juce::String output;
    EXPECT_EQ (run ({ "--param", "mix=0.25", "--save-preset", "Tool Lead" }, output), 0) << output;
    EXPECT_TRUE (folder.getChildFile ("VexoAudio/Quelvane/Presets/Tool Lead.vexopreset").existsAsFile());

    // A name taken is a mistake in what was typed: the tool says so before it writes anything.
    EXPECT_EQ (run ({ "--param", "mix=0.75", "--save-preset", "Tool Lead" }, output), 2);
    EXPECT_TRUE (output.contains ("a preset named \"Tool Lead\" already exists")) << output;
    // --overwrite-preset lets the tool replace the preset, this time with mix 0.75 and decay 4.
    EXPECT_EQ (run ({ "--param", "mix=0.75", "--param", "decay=4", "--save-preset", "Tool Lead", "--overwrite-preset" }, output), 0) << output;

    // The plug-in's own store reads what the tool wrote.
    QuelvaneProcessor processor;
    PresetStore store (processor, "Quelvane", folder);
    ASSERT_TRUE (store.loadUserPreset ("Tool Lead").wasOk());
    EXPECT_FLOAT_EQ (plainValue (processor, param::mix.id()), 0.75f);
    EXPECT_FLOAT_EQ (plainValue (processor, param::decay.id()), 4.0f);

    // --preset loads it; --param still wins over it.
    const auto state = folder.getChildFile ("state.bin");
    // The preset supplies mix 0.75, while --param replaces its decay of 4 with 5. The saved state
    // shows both.
    EXPECT_EQ (run ({ "--preset", "Tool Lead", "--param", "decay=5", "--save-state", state.getFullPathName() }, output), 0) << output;
    juce::MemoryBlock block;
    ASSERT_TRUE (state.loadFileAsData (block));
    QuelvaneProcessor loaded;
    loaded.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_FLOAT_EQ (plainValue (loaded, param::mix.id()), 0.75f);
    EXPECT_FLOAT_EQ (plainValue (loaded, param::decay.id()), 5.0f);

    // A preset name with no file behind it is also an argument error.
    EXPECT_EQ (run ({ "--preset", "Missing" }, output), 2);
    EXPECT_TRUE (output.contains ("no user preset named \"Missing\"")) << output;

    folder.deleteRecursively();
}
