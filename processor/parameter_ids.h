/*
 * Holds the string keys that name each parameter in the value tree and in saved states, along with
 * the band and material display names and the total parameter count.
 */
#pragma once

namespace quelvane
{

// The persistent vocabulary: keys of saved states, presets, programs and every control.
namespace ids
{
    inline constexpr const char* mix = "mix";
    inline constexpr const char* decay = "decay";
    inline constexpr const char* air = "air";
    inline constexpr const char* xover[3] = { "xover1", "xover2", "xover3" };
    inline constexpr const char* inGain = "inGain";
    inline constexpr const char* tilt = "tilt";
    inline constexpr const char* predelay = "predelay";
    inline constexpr const char* wetLoCut = "wetLoCut";
    inline constexpr const char* sloshRate = "sloshRate";
    inline constexpr const char* orbitRate = "orbitRate";
    inline constexpr const char* plates = "plates";
    inline constexpr const char* scOn = "sc_on";
    inline constexpr const char* scWhoop = "sc_whoop";
    inline constexpr const char* scSlosh = "sc_slosh";
    inline constexpr const char* scFollow = "sc_follow";
    inline constexpr const char* scBloom = "sc_bloom";
    inline constexpr const char* midiOn = "midi_on";

    // Band parameters are "band" + band number 1-4 + one of these fields.
    inline constexpr const char* bandDecay = "Decay";
    inline constexpr const char* bandLevel = "Level";
    // These fifteen names, together with Decay, Level, Material, Mute and Solo, give each band
    // twenty parameters; for example, band 3 and "PickLX" make "band3PickLX".
    inline constexpr const char* plateFields[15] = { "Size", "Stiffness", "Shape", "DriverX", "DriverY",
                                                     "PickLX", "PickLY", "PickRX", "PickRY", "WaterX",
                                                     "WaterY", "Water", "Orbit", "Whoop", "Drift" };
    inline constexpr const char* material = "Material";
    inline constexpr const char* mute = "Mute";
    inline constexpr const char* solo = "Solo";

    // Only ever found in old saved states; "air" replaced it.
    inline constexpr const char* retiredDecaySlope = "decaySlope";
} // namespace ids

inline constexpr const char* bandNames[4] = { "Low", "Lo-Mid", "Hi-Mid", "High" };
inline constexpr const char* materialNames[6] = { "Steel", "Aluminum", "Titanium", "Brass", "Copper", "Bronze" };

// Nineteen global keys, mix through midi_on with xover counting as three, plus twenty per band
// over four bands give 19 + 80 = 99. retiredDecaySlope is not counted.
inline constexpr int parameterCount = 99;

} // namespace quelvane
