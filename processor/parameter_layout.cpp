#include "parameter_layout.h"

#include "parameter_catalogue.h"
#include "quelvane_processor.h"

#include <algorithm>
#include <cmath>

namespace quelvane
{

double skewForMidTravel (double start, double end, double mid)
{
    return std::log (0.5) / std::log ((mid - start) / (end - start));
}

namespace
{
    constexpr double interval = 0.001;

    // The framework's own range maths runs in float and snaps as start + interval * steps, which leaves
    // defaults a float step off their values (1.0 comes back as 0.99999994, 3.0 snaps to 3.0000002).
    // JUCE 7 and 8 then keep different ones of two such values, as JUCE 8 takes nearly equal values for
    // equal. These ranges compute in double and land every value on the grid, so a default or a
    // program's value comes back exactly as the catalogue writes it, on either release.
    float onGrid (float start, float end, double value)
    {
        const double lo = start;
        const double steps = std::round ((value - lo) / interval);
        return static_cast<float> (std::clamp (lo + steps * interval, lo, static_cast<double> (end)));
    }

    juce::NormalisableRange<float> rangeFor (const ParameterRow& row)
    {
        const bool skewed = row.midTravel > 0.0f;
        const double skew = skewed ? skewForMidTravel (row.start, row.end, row.midTravel) : 1.0;

        // Snapped as well: the framework's value tree starts from this, unsnapped, for the default.
        auto from0to1 = [skewed, skew] (float start, float end, float normalised) {
            double proportion = std::clamp (static_cast<double> (normalised), 0.0, 1.0);
            if (skewed && proportion > 0.0)
                proportion = std::exp (std::log (proportion) / skew);
            return onGrid (start, end, start + (static_cast<double> (end) - start) * proportion);
        };
        auto to0to1 = [skewed, skew] (float start, float end, float value) {
            const double proportion = std::clamp ((static_cast<double> (value) - start) / (static_cast<double> (end) - start), 0.0, 1.0);
            return static_cast<float> (skewed ? std::pow (proportion, skew) : proportion);
        };
        auto snap = [] (float start, float end, float value) { return onGrid (start, end, value); };

        juce::NormalisableRange<float> range { row.start, row.end, from0to1, to0to1, snap };
        // Read still: the interval for the parameter's steps and the decimals its text shows, the skew by
        // the LV2 description, which calls a skewed range logarithmic.
        range.interval = static_cast<float> (interval);
        range.skew = static_cast<float> (skew);
        return range;
    }

    std::unique_ptr<juce::RangedAudioParameter> parameterFrom (const ParameterRow& row)
    {
        const juce::ParameterID id { row.id, row.version };
        if (row.kind == ParameterKind::continuous)
            return std::make_unique<juce::AudioParameterFloat> (id, row.name, rangeFor (row), row.defaultValue,
                                                                juce::AudioParameterFloatAttributes().withLabel (row.unit));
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
