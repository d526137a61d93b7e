#pragma once

#include "preset_store.h"

#include <juce_data_structures/juce_data_structures.h>

namespace quelvane::state_names
{

// Names hosts and preset files keep in saved states: never change them.
inline const juce::Identifier paramType { "PARAM" };
inline const juce::Identifier idProperty { "id" };
inline const juce::Identifier valueProperty { "value" };
inline const juce::Identifier programAttribute { "quelvaneProgram" };
inline const juce::Identifier programSelectedAttribute { "quelvaneProgramSelected" };
inline const juce::Identifier userPresetAttribute { vexo_ui::userPresetProperty };
inline const juce::Identifier modifiedAttribute { "quelvanePresetModified" };

} // namespace quelvane::state_names
