/*
 * Builds one EngineSettings per call from the parameter tree's raw atomic values. The constructor
 * binds each Source to its raw value pointer and to the parameter's default in plain units. read()
 * loads each value with relaxed ordering and uses the fallback when the value is not finite. It
 * then converts some values through helper functions, folds the mute and solo flags into the band
 * levels and passes the crossovers to spaceCrossovers.
 */
#include "engine_settings_reader.h"

#include "parameter_catalogue.h"

namespace quelvane
{

EngineSettingsReader::EngineSettingsReader (juce::AudioProcessorValueTreeState& parameters)
{
    auto bind = [&parameters] (Source& source, ParameterHandle handle) {
        const char* id = handle.id();
        auto* parameter = parameters.getParameter (id);
        source.raw = parameters.getRawParameterValue (id);
        jassert (parameter != nullptr && source.raw != nullptr);
        // The fallback is in plain units, matching the raw values read later.
        source.fallback = parameter->convertFrom0to1 (parameter->getDefaultValue());
    };

    bind (mix, param::mix);
    bind (decay, param::decay);
    bind (air, param::air);
    for (int i = 0; i < 3; ++i)
        bind (xover[i], param::xover[i]);
    bind (inGain, param::inGain);
    bind (tilt, param::tilt);
    bind (predelay, param::predelay);
    bind (wetLoCut, param::wetLoCut);
    bind (sloshRate, param::sloshRate);
    bind (orbitRate, param::orbitRate);
    bind (plates, param::plates);
    bind (scOn, param::scOn);
    bind (scWhoop, param::scWhoop);
    bind (scSlosh, param::scSlosh);
    bind (scFollow, param::scFollow);
    bind (scBloom, param::scBloom);
    bind (midiOn, param::midiOn);

    for (int b = 0; b < maxBands; ++b)
        for (int f = 0; f < bandFieldCount; ++f)
            bind (bands[b].fields[f], bandParameter (b, static_cast<BandField> (f)));
}

EngineSettings EngineSettingsReader::read() const noexcept
{
    // Value-initialised, so any field read() does not set is zero.
    EngineSettings s {};
    s.mix = mix.get();
    s.decay = decay.get();
    // Maps air inversely: 0 gives a factor of 1.0 and 1 gives 0.1.
    s.airFactor = 1.0f - 0.9f * air.get();
    s.sloshRate = sloshRate.get();
    s.orbitRate = orbitRate.get();
    // Switch-like parameters count as on at 0.5 or above.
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

    // Mute and solo are collected for all bands first and applied to the levels after the loop.
    bool mute[maxBands] {}, solo[maxBands] {};
    for (int b = 0; b < maxBands; ++b)
    {
        const auto& band = bands[b];
        s.bandDecay[b] = band[BandField::decay];
        s.bandLevel[b] = band[BandField::level];
        mute[b] = band[BandField::mute] >= 0.5f;
        solo[b] = band[BandField::solo] >= 0.5f;
        s.material[b] = materialFromChoice (band[BandField::material]);
        s.water[b] = band[BandField::water];
        s.orbit[b] = band[BandField::orbit];
        s.whoop[b] = band[BandField::whoop];
        s.drift[b] = band[BandField::drift];

        auto& g = s.geometry[b];
        g.sizeScale = sizeScaleFromSize (band[BandField::size]);
        g.stiffness = band[BandField::stiffness];
        g.shape = band[BandField::shape];
        g.driverX = band[BandField::driverX];
        g.driverY = band[BandField::driverY];
        g.pickLX = band[BandField::pickLX];
        g.pickLY = band[BandField::pickLY];
        g.pickRX = band[BandField::pickRX];
        g.pickRY = band[BandField::pickRY];
        g.waterX = band[BandField::waterX];
        g.waterY = band[BandField::waterY];
    }
    // Called once every band has been read, because it receives all the bands' levels and flags at
    // once.
    applyMuteSolo (s.bandLevel, mute, solo);

    for (int i = 0; i < 3; ++i)
        s.xover[i] = xover[i].get();
    // Called after all three crossovers are read, since it receives the whole array.
    spaceCrossovers (s.xover);
    return s;
}

} // namespace quelvane
