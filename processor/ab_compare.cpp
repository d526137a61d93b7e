/*
 * Saves and restores the A/B compare state as one XML element. readParameterValues gives each
 * parameter's normalised value in the processor's order. compareToXml writes the heard letter, the
 * waiting setting's program choice and one child per ranged parameter, holding its plain value
 * keyed by ID. compareFromXml reverses this: it rejects an element of the wrong type or letter,
 * starts from the heard values so that any parameter the element lacks keeps the heard value, and
 * brings each stored value into its parameter's legal range.
 */
#include "ab_compare.h"

#include "preset_store.h"
#include "state_hardening.h"
#include "state_names.h"

#include <map>

namespace quelvane
{

namespace
{
    using namespace state_names;

    const juce::Identifier heardAttribute { "heard" };

    juce::RangedAudioParameter* rangedAt (juce::AudioProcessor& processor, int index)
    {
        // juce::Array's operator[] gives nullptr past the end, and the cast gives nullptr for a
        // parameter that is not ranged, so callers must check the result.
        return dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
    }
} // namespace

std::vector<float> readParameterValues (juce::AudioProcessor& processor)
{
    const auto& all = processor.getParameters();
    std::vector<float> values;
    values.reserve (static_cast<size_t> (all.size()));
    for (auto* parameter : all)
        values.push_back (parameter->getValue());
    return values;
}

std::unique_ptr<juce::XmlElement> compareToXml (const CompareState& compare, juce::AudioProcessor& processor)
{
    juce::ValueTree tree (compareElementName);
    const auto& choice = compare.other.choice;
    // Only "A" or "B" is written; compareFromXml rejects any other letter.
    tree.setProperty (heardAttribute, compare.bHeard ? "B" : "A", nullptr);
    tree.setProperty (programAttribute, choice.program, nullptr);
    tree.setProperty (programSelectedAttribute, choice.programSelected ? "1" : "0", nullptr);
    // Only a name the store could have written, as a load takes only those.
    const bool nameKept = vexo_ui::PresetStore::sanitizeName (choice.userPreset) == choice.userPreset;
    // A name that sanitizing would alter is saved as an empty string, which reads back as "a
    // program or nothing".
    tree.setProperty (userPresetAttribute, nameKept ? choice.userPreset : juce::String(), nullptr);
    tree.setProperty (modifiedAttribute, choice.modified ? "1" : "0", nullptr);

    const auto& values = compare.other.values;
    // An index with no ranged parameter, whether past the parameter list or of another kind,
    // writes no child.
    for (int i = 0; i < static_cast<int> (values.size()); ++i)
        if (auto* parameter = rangedAt (processor, i))
        {
            juce::ValueTree child (paramType);
            child.setProperty (idProperty, parameter->paramID, nullptr);
            // The plain value is stored rather than the normalised one, e.g. normalised 0.5 on a
            // linear 0 to 100 range is written as 50.
            child.setProperty (valueProperty, parameter->convertFrom0to1 (values[static_cast<size_t> (i)]), nullptr);
            tree.appendChild (child, nullptr);
        }
    return tree.createXml();
}

std::optional<CompareState> compareFromXml (const juce::XmlElement& element, juce::AudioProcessor& processor, const Setting& heard,
                                            int programCount)
{
    const auto tree = juce::ValueTree::fromXml (element);
    if (! tree.hasType (compareElementName))
        return std::nullopt;
    const auto letter = tree.getProperty (heardAttribute).toString();
    if (letter != "A" && letter != "B")
        return std::nullopt;

    CompareState compare;
    compare.bHeard = letter == "B";
    auto& other = compare.other;

    // The same rules as the state's own program attributes.
    const int program = tree.getProperty (programAttribute).toString().getIntValue();
    const bool selected = tree.getProperty (programSelectedAttribute).toString().getIntValue() != 0;
    // For example, with programCount 10 and a stored program 12, the choice falls back to program
    // 0 with programSelected false.
    const bool valid = selected && program >= 0 && program < programCount;
    other.choice.program = valid ? program : 0;
    other.choice.programSelected = valid;
    other.choice.userPreset = tree.getProperty (userPresetAttribute).toString();
    if (vexo_ui::PresetStore::sanitizeName (other.choice.userPreset) != other.choice.userPreset)
        other.choice.userPreset.clear();
    other.choice.modified = tree.getProperty (modifiedAttribute).toString().getIntValue() != 0;

    // Parameters the element does not mention keep the heard setting's values.
    other.values = heard.values;
    const auto& all = processor.getParameters();
    std::map<juce::String, int> indexOf;
    // Only indices valid in both the parameter list and the values vector are mapped, so every
    // index found below can be used on other.values.
    for (int i = 0; i < all.size() && i < static_cast<int> (other.values.size()); ++i)
        if (auto* parameter = rangedAt (processor, i))
            indexOf.emplace (parameter->paramID, i);

    for (const auto& child : tree)
    {
        if (! child.hasType (paramType))
            continue;
        // Children with unknown IDs are skipped; when an ID appears twice, the later child wins.
        const auto found = indexOf.find (child.getProperty (idProperty).toString());
        if (found == indexOf.end())
            continue;
        auto& value = other.values[static_cast<size_t> (found->second)];
        // Never null here, since every mapped index passed rangedAt when the map was built.
        const auto& range = rangedAt (processor, found->second)->getNormalisableRange();
        // A child without a value property falls back to the current value in plain units, so that
        // parameter stays as it was.
        const auto plain = static_cast<float> (static_cast<double> (child.getProperty (valueProperty, range.convertFrom0to1 (value))));
        // snapToLegalValue clamps into the range before normalising, so an out-of-range stored
        // value lands on the nearest end.
        value = range.convertTo0to1 (range.snapToLegalValue (plain));
    }
    return compare;
}

} // namespace quelvane
