#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vexo_ui
{

// The user's own presets: one small XML file per preset in a per-user folder, turned into
// processor state and back. Message thread only; keeps no open files and no cache.
class PresetStore
{
public:
    static constexpr int maxPresetFileBytes = 65536;
    static constexpr int maxPresetTextChars = 65536;
    static constexpr int maxStateBlockBytes = 65536;
    static constexpr int currentFormatVersion = 1;
    static constexpr const char* fileExtension = ".vexopreset";

    // An empty folder means the per-user application-data folder.
    PresetStore (juce::AudioProcessor& processor, const juce::String& productName, const juce::File& folder);

    // root / "VexoAudio" / product / "Presets"; created only when a preset is saved.
    juce::File presetsDir() const;

    // Makes a typed name safe as a file name inside the presets folder; empty means invalid.
    static juce::String sanitizeName (const juce::String& name);

    juce::File fileFor (const juce::String& name) const;
    juce::StringArray listUserPresets() const;
    bool userPresetExists (const juce::String& name) const;

    juce::Result saveUserPreset (const juce::String& name, bool overwrite);
    juce::Result loadUserPreset (const juce::String& name);
    juce::Result renameUserPreset (const juce::String& oldName, const juce::String& newName);
    juce::Result deleteUserPreset (const juce::String& name);

private:
    juce::AudioProcessor& processor;
    const juce::String product;
    const juce::File root;

    JUCE_DECLARE_NON_COPYABLE (PresetStore)
};

} // namespace vexo_ui
