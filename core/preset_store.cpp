#include "preset_store.h"
#include "strict_utf8.h"

#include "state_hardening.h"

#include <algorithm>

namespace vexo_ui
{

namespace
{
    const juce::String rootTag { "VexoUserPreset" };
    const juce::String stateTag { "State" };
    const juce::Identifier nameAttribute { "name" };
    const juce::Identifier productAttribute { "product" };
    const juce::Identifier formatVersionAttribute { "formatVersion" };

    juce::Result fail (const juce::String& message) { return juce::Result::fail (message); }

    juce::Result alreadyExists (const juce::String& clean)
    {
        return fail ("A preset named \"" + clean + "\" already exists.");
    }

    // At most maxBytes of the file as UTF-8; anything unreadable reads as empty text.
    juce::String readText (const juce::File& file, int maxBytes)
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return {};
        juce::MemoryBlock data;
        in.readIntoMemoryBlock (data, maxBytes);
        const auto* bytes = static_cast<const char*> (data.getData());
        const auto size = static_cast<int> (data.getSize());
        if (size == 0 || ! isWellFormedUtf8 (bytes, static_cast<size_t> (size)))
            return {};
        return juce::String::fromUTF8 (bytes, size);
    }

    // The framework's default layout: declaration, indented elements, CR LF; UTF-8 without a BOM.
    juce::MemoryBlock presetBytes (const juce::XmlElement& xml)
    {
        const auto text = xml.toString();
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    // Writes next to the target and renames into place, so a crash or a full disk mid-write leaves
    // the old preset whole. The framework's replaceWithData ignores a failed write, and its
    // temporary names end in the target's extension, so a crash would leave a half-written
    // "preset" in the list; this one is hidden and ends in ".tmp".
    bool replaceFileSafely (const juce::File& target, const juce::MemoryBlock& bytes)
    {
        const auto folder = target.getParentDirectory();
        const auto temporaryName = "." + target.getFileName() + "-"
                                   + juce::String::toHexString (juce::Random::getSystemRandom().nextInt());
        juce::TemporaryFile temporary (target, folder.getNonexistentChildFile (temporaryName, ".tmp", false));
        {
            juce::FileOutputStream out (temporary.getFile());
            if (! out.openedOk() || ! out.write (bytes.getData(), bytes.getSize()))
                return false;
            out.flush();
            if (out.getStatus().failed())
                return false;
        }
        return temporary.getFile().getSize() == static_cast<juce::int64> (bytes.getSize())
               && temporary.overwriteTargetFileWithTemporary();
    }
} // namespace

PresetStore::PresetStore (juce::AudioProcessor& processorToUse, const juce::String& productName, const juce::File& folder)
    : processor (processorToUse),
      product (productName),
      root (folder != juce::File() ? folder : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory))
{
}

juce::File PresetStore::presetsDir() const
{
    return root.getChildFile ("VexoAudio").getChildFile (product).getChildFile ("Presets");
}

juce::String PresetStore::sanitizeName (const juce::String& name)
{
    // Control characters have no place in a file name, and none in the XML a state is saved as.
    juce::String visible;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p >= 0x20)
            visible += *p;
    auto clean = juce::File::createLegalFileName (visible).trim();
    while (clean.startsWithChar ('.'))
        clean = clean.substring (1).trim();
    while (clean.contains ("  "))
        clean = clean.replace ("  ", " ");
    return clean.trim();
}

juce::File PresetStore::fileFor (const juce::String& name) const
{
    // Joined as text: getChildFile reads a leading "~" as a home folder, so a preset named "~"
    // would land outside the presets folder.
    return juce::File (juce::File::addTrailingSeparator (presetsDir().getFullPathName()) + sanitizeName (name) + fileExtension);
}

juce::StringArray PresetStore::listUserPresets() const
{
    juce::StringArray names;
    const auto folder = presetsDir();
    if (! folder.isDirectory())
        return names;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + fileExtension))
        names.add (file.getFileNameWithoutExtension());

    // Names differing only in case get a fixed order rather than the folder's.
    std::sort (names.begin(), names.end(), [] (const juce::String& a, const juce::String& b) {
        const int byCase = a.compareIgnoreCase (b);
        return byCase != 0 ? byCase < 0 : a.compare (b) < 0;
    });
    return names;
}

bool PresetStore::userPresetExists (const juce::String& name) const
{
    return sanitizeName (name).isNotEmpty() && fileFor (name).existsAsFile();
}

juce::Result PresetStore::saveUserPreset (const juce::String& name, bool overwrite)
{
    const auto clean = sanitizeName (name);
    if (clean.isEmpty())
        return fail ("Please enter a valid preset name.");

    const auto file = fileFor (name);
    if (file.exists() && ! overwrite)
        return alreadyExists (clean);

    if (presetsDir().createDirectory().failed())
        return fail ("Could not create the presets folder.");

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    if (state.isEmpty())
        return fail ("The plug-in returned no state to save.");

    juce::XmlElement xml (rootTag);
    xml.setAttribute (nameAttribute, clean);
    xml.setAttribute (productAttribute, product);
    xml.setAttribute (formatVersionAttribute, currentFormatVersion);
    xml.createNewChildElement (stateTag)->addTextElement (juce::Base64::toBase64 (state.getData(), state.getSize()));

    // A file that loading would refuse as too large must not replace a good one.
    const auto bytes = presetBytes (xml);
    if (bytes.getSize() > static_cast<size_t> (maxPresetFileBytes) || ! replaceFileSafely (file, bytes))
        return fail ("Could not write the preset file.");
    return juce::Result::ok();
}

juce::Result PresetStore::loadUserPreset (const juce::String& name)
{
    const auto file = fileFor (name);
    if (! file.existsAsFile())
        return fail ("That preset no longer exists.");
    if (file.getSize() > maxPresetFileBytes)
        return fail ("That preset file is too large.");

    const auto xml = parseXmlTextHardened (readText (file, maxPresetFileBytes + 1), maxPresetTextChars);
    if (xml == nullptr || ! xml->hasTagName (rootTag))
        return fail ("That preset file is not a valid Vexo preset.");

    const auto storedProduct = xml->getStringAttribute (productAttribute);
    if (storedProduct != product)
        return fail ("That preset was made for " + storedProduct + ", not " + product + ".");

    if (! xml->hasAttribute (formatVersionAttribute))
        return fail ("That preset file is missing its format version.");
    const auto version = xml->getStringAttribute (formatVersionAttribute).trim();
    if (version.isEmpty() || ! version.containsOnly ("0123456789"))
        return fail ("That preset file has an invalid format version.");
    if (version.length() >= 7 || version.getIntValue() < currentFormatVersion)
        return fail ("That preset file has an unsupported format version.");
    if (version.getIntValue() > currentFormatVersion)
        return fail ("That preset was saved by a newer version of this plug-in.");

    const auto* stateElement = xml->getChildByName (stateTag);
    if (stateElement == nullptr)
        return fail ("That preset file is missing its state data.");

    juce::MemoryOutputStream block (256);
    if (! juce::Base64::convertFromBase64 (block, stateElement->getAllSubText().trim()) || block.getDataSize() == 0)
        return fail ("That preset file is corrupt.");

    const auto blockSize = static_cast<int> (block.getDataSize());
    const auto stateXml = sanitizeStateXml (block.getData(), blockSize, maxStateBlockBytes);
    if (stateXml == nullptr)
        return fail ("That preset file's state data is corrupt.");

    // The processor drops a state of another kind without a word; that must not read as loaded.
    juce::MemoryBlock own;
    processor.getStateInformation (own);
    if (const auto ownXml = juce::AudioProcessor::getXmlFromBinary (own.getData(), static_cast<int> (own.getSize())))
        if (! stateXml->hasTagName (ownXml->getTagName()))
            return fail ("That preset file's state data is corrupt.");

    processor.setStateInformation (block.getData(), blockSize);
    return juce::Result::ok();
}

juce::Result PresetStore::renameUserPreset (const juce::String& oldName, const juce::String& newName)
{
    const auto clean = sanitizeName (newName);
    if (clean.isEmpty())
        return fail ("Please enter a valid preset name.");

    const auto source = fileFor (oldName);
    if (! source.existsAsFile())
        return fail ("That preset no longer exists.");

    const auto target = fileFor (newName);
    if (source.getFullPathName() != target.getFullPathName() && target.existsAsFile())
        return alreadyExists (clean);

    if (! source.moveFileTo (target))
        return fail ("Could not rename the preset.");

    // The file name is what counts; the stored name is only kept in step where that is safe.
    if (target.getSize() <= maxPresetFileBytes)
    {
        if (auto xml = parseXmlTextHardened (readText (target, maxPresetFileBytes + 1), maxPresetTextChars);
            xml != nullptr && xml->hasTagName (rootTag))
        {
            xml->setAttribute (nameAttribute, clean);
            // A longer name must not push the preset past the size that loading accepts.
            const auto bytes = presetBytes (*xml);
            if (bytes.getSize() <= static_cast<size_t> (maxPresetFileBytes))
                replaceFileSafely (target, bytes);
        }
    }
    return juce::Result::ok();
}

juce::Result PresetStore::deleteUserPreset (const juce::String& name)
{
    const auto file = fileFor (name);
    if (! file.existsAsFile())
        return fail ("That preset no longer exists.");
    if (! file.deleteFile())
        return fail ("Could not delete the preset.");
    return juce::Result::ok();
}

} // namespace vexo_ui
