#include "parameter_layout.h"

#include "parameter_catalogue.h"
#include "quelvane_processor.h"

#include <cmath>

namespace quelvane
{

float skewForMidTravel (float start, float end, float mid)
{
    return static_cast<float> (std::log (0.5) / std::log ((static_cast<double> (mid) - start) / (static_cast<double> (end) - start)));
}

namespace
{
    constexpr float interval = 0.001f;

    std::unique_ptr<juce::RangedAudioParameter> parameterFrom (const ParameterRow& row)
    {
        const juce::ParameterID id { row.id, row.version };
        if (row.kind == ParameterKind::continuous)
        {
            const float skew = row.midTravel > 0.0f ? skewForMidTravel (row.start, row.end, row.midTravel) : 1.0f;
            return std::make_unique<juce::AudioParameterFloat> (id, row.name, juce::NormalisableRange<float> { row.start, row.end, interval, skew, false },
                                                                row.defaultValue, juce::AudioParameterFloatAttributes().withLabel (row.unit));
        }
        juce::StringArray choices;
        for (int i = 0; i < row.choiceCount; ++i)
            choices.add (row.choices[i]);
        return std::make_unique<juce::AudioParameterChoice> (id, row.name, choices, static_cast<int> (row.defaultValue));
    }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout QuelvaneProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& row : parameterCatalogue)
        layout.add (parameterFrom (row));
    return layout;
}

} // namespace quelvane
