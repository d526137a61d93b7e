#include "engine_settings_reader.h"

#include "parameter_ids.h"
#include "parameter_layout.h"

namespace quelvane
{

namespace
{
    enum PlateField
    {
        size,
        stiffness,
        shape,
        driverX,
        driverY,
        pickLX,
        pickLY,
        pickRX,
        pickRY,
        waterX,
        waterY,
        water,
        orbit,
        whoop,
        drift
    };
}

EngineSettingsReader::EngineSettingsReader (juce::AudioProcessorValueTreeState& parameters)
{
    auto bind = [&parameters] (Source& source, const juce::String& id) {
        auto* parameter = parameters.getParameter (id);
        source.raw = parameters.getRawParameterValue (id);
        jassert (parameter != nullptr && source.raw != nullptr);
        source.fallback = parameter->convertFrom0to1 (parameter->getDefaultValue());
    };

    bind (mix, ids::mix);
    bind (decay, ids::decay);
    bind (air, ids::air);
    for (int i = 0; i < 3; ++i)
        bind (xover[i], ids::xover[i]);
    bind (inGain, ids::inGain);
    bind (tilt, ids::tilt);
    bind (predelay, ids::predelay);
    bind (wetLoCut, ids::wetLoCut);
    bind (sloshRate, ids::sloshRate);
    bind (orbitRate, ids::orbitRate);
    bind (plates, ids::plates);
    bind (scOn, ids::scOn);
    bind (scWhoop, ids::scWhoop);
    bind (scSlosh, ids::scSlosh);
    bind (scFollow, ids::scFollow);
    bind (scBloom, ids::scBloom);
    bind (midiOn, ids::midiOn);

    for (int b = 0; b < maxBands; ++b)
    {
        auto& band = bands[b];
        bind (band.decay, bandParameterId (b + 1, ids::bandDecay));
        bind (band.level, bandParameterId (b + 1, ids::bandLevel));
        bind (band.mute, bandParameterId (b + 1, ids::mute));
        bind (band.solo, bandParameterId (b + 1, ids::solo));
        bind (band.material, bandParameterId (b + 1, ids::material));
        for (int f = 0; f < 15; ++f)
            bind (band.plate[f], bandParameterId (b + 1, ids::plateFields[f]));
    }
}

EngineSettings EngineSettingsReader::read() const noexcept
{
    EngineSettings s {};
    s.mix = mix.get();
    s.decay = decay.get();
    s.airFactor = 1.0f - 0.9f * air.get();
    s.sloshRate = sloshRate.get();
    s.orbitRate = orbitRate.get();
    s.sidechainOn = scOn.get() >= 0.5f;
    s.scWhoop = scWhoop.get();
    s.scSlosh = scSlosh.get();
    s.scFollow = scFollow.get();
    s.scBloom = scBloom.get();
    s.midiOn = midiOn.get() >= 0.5f;
    s.inGain = inGain.get();
    s.tilt = tilt.get();
    s.predelayMs = predelay.get();
    s.wetLoCutHz = wetLoCut.get();
    s.plates = platesFromChoice (plates.get());

    bool mute[maxBands] {}, solo[maxBands] {};
    for (int b = 0; b < maxBands; ++b)
    {
        const auto& band = bands[b];
        s.bandDecay[b] = band.decay.get();
        s.bandLevel[b] = band.level.get();
        mute[b] = band.mute.get() >= 0.5f;
        solo[b] = band.solo.get() >= 0.5f;
        s.material[b] = materialFromChoice (band.material.get());
        s.water[b] = band.plate[water].get();
        s.orbit[b] = band.plate[orbit].get();
        s.whoop[b] = band.plate[whoop].get();
        s.drift[b] = band.plate[drift].get();

        auto& g = s.geometry[b];
        g.sizeScale = sizeScaleFromSize (band.plate[size].get());
        g.stiffness = band.plate[stiffness].get();
        g.shape = band.plate[shape].get();
        g.driverX = band.plate[driverX].get();
        g.driverY = band.plate[driverY].get();
        g.pickLX = band.plate[pickLX].get();
        g.pickLY = band.plate[pickLY].get();
        g.pickRX = band.plate[pickRX].get();
        g.pickRY = band.plate[pickRY].get();
        g.waterX = band.plate[waterX].get();
        g.waterY = band.plate[waterY].get();
    }
    applyMuteSolo (s.bandLevel, mute, solo);

    for (int i = 0; i < 3; ++i)
        s.xover[i] = xover[i].get();
    spaceCrossovers (s.xover);
    return s;
}

} // namespace quelvane
