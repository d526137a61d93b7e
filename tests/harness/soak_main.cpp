// Soak: minutes of audio through the real processor with every motion, the sidechain and MIDI on,
// random automation of every parameter, program changes and changing block sizes. Fails when an
// output is not finite or the wet path exceeds its limiter's bound; the build's LeakSanitizer fails
// it when anything is left allocated at exit.
// Usage: quelvane_soak SECONDS_OF_AUDIO
#include "quelvane_processor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

namespace
{

using quelvane::QuelvaneProcessor;

// The processor is prepared for maxBlock, the largest entry in the block sizes, so every block
// fits what prepareToPlay set up.
constexpr double rate = 48000.0;
constexpr int maxBlock = 1024;
// The wet signal leaves the limiter and soft clip within this; the output mixes it with the dry input.
constexpr float wetBound = 1.98f;

// The sidechain and MIDI switches are forced to 1 whenever they are randomised, so both extra
// inputs reach the engine throughout.
bool isHeldOn (const juce::String& id)
{
    return id == "sc_on" || id == "midi_on";
}

// Motion amounts stay well up, so every motion runs the whole time.
bool isMotionAmount (const juce::String& id)
{
    // Matches per-band motion ids by the "band" prefix and a motion suffix, plus the named
    // sidechain and rate ids.
    for (const char* field : { "Water", "Orbit", "Whoop", "Drift" })
        if (id.startsWith ("band") && id.endsWith (field))
            return true;
    return id == "sc_whoop" || id == "sc_slosh" || id == "sc_bloom" || id == "sc_follow" || id == "sloshRate" || id == "orbitRate";
}

// Muting or soloing would silence plates for long stretches.
bool isHeldOff (const juce::String& id)
{
    return id.endsWith ("Mute") || id.endsWith ("Solo");
}

class Soak
{
public:
    Soak()
    {
        // The layout is main stereo in, stereo out, and a second stereo input as the sidechain.
        // The processed buffer therefore has four channels: 0 and 1 main, 2 and 3 sidechain.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        if (! processor.setBusesLayout (layout))
            fail ("the processor refused stereo with a stereo sidechain");
        // Randomised before prepareToPlay, so the first block already runs with random settings.
        randomiseAll();
        processor.setNonRealtime (true);
        processor.setRateAndBufferSizeDetails (rate, maxBlock);
        processor.prepareToPlay (rate, maxBlock);
    }

    void run (double seconds)
    {
        // Length of the run in samples. For example, 600 s gives 28,800,000.
        const auto total = static_cast<juce::int64> (seconds * rate);
        const int sizes[] = { 1, 17, 64, 100, 256, 333, 512, 1024 };
        juce::AudioBuffer<float> buffer (4, maxBlock), input (2, maxBlock);
        juce::MidiBuffer midi;

        // Automation starts on the first block. The first program change comes after 45 s of
        // audio.
        juce::int64 nextAutomation = 0, nextProgram = static_cast<juce::int64> (45.0 * rate);
        for (juce::int64 position = 0; position < total;)
        {
            if (position >= nextAutomation)
            {
                automateSome();
                // Rounds are 0.005 to 0.5 s apart, which is 240 to 24,000 samples.
                nextAutomation = position + static_cast<juce::int64> (uniform (0.005, 0.5) * rate);
            }
            if (position >= nextProgram)
            {
                // A program can reset the held switches and motion amounts, so holdMotionsOn puts
                // them back in range right after.
                processor.setCurrentProgram (static_cast<int> (random() % QuelvaneProcessor::programCount));
                holdMotionsOn();
                nextProgram = position + static_cast<juce::int64> (uniform (20.0, 70.0) * rate);
                ++programChanges;
            }

            // Clipped to the samples left, so the last block ends exactly at total. For example,
            // 40 left and 256 drawn gives 40.
            const int n = static_cast<int> (juce::jmin<juce::int64> (sizes[random() % std::size (sizes)], total - position));
            // The last argument avoids reallocating: the buffers keep their maxBlock capacity as n
            // changes.
            buffer.setSize (4, n, false, false, true);
            input.setSize (2, n, false, false, true);
            // processBlock overwrites the buffer in place, so the dry main input is copied out
            // first for checkOutput.
            fillInput (buffer, position, n);
            for (int c = 0; c < 2; ++c)
                input.copyFrom (c, 0, buffer, c, 0, n);

            midi.clear();
            // Each event has a 1 in 4 chance per block and lands at a random offset below n.
            if (random() % 4 == 0)
                midi.addEvent (juce::MidiMessage::pitchWheel (1, static_cast<int> (random() % 16384)), static_cast<int> (random() % n));
            if (random() % 4 == 0)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, static_cast<int> (random() % 128)), static_cast<int> (random() % n));

            processor.processBlock (buffer, midi);
            checkOutput (buffer, input, n, position);

            const auto motions = processor.plateEngine().motionValues();
            // The run fails at the end unless this minimum fell below 1.
            lowestLimiterGain = juce::jmin (lowestLimiterGain, motions.limiterGain);
            sawSidechainDrive = sawSidechainDrive || motions.sidechainWhoopDrive > 0.0f || motions.sidechainSloshDrive > 0.0f;
            // Compared exactly, so any change of the orbit phase from firstOrbitPhase counts as
            // movement.
            sawOrbitMove = sawOrbitMove || ! std::equal_to<float>() (motions.orbitPhase, firstOrbitPhase); // moved at all
            position += n;
            ++blocks;
        }
        processor.releaseResources();

        std::printf ("soak: %.0f s of audio at %.0f Hz in %lld blocks, %d automation rounds, %d program changes, "
                     "%d table swaps, output peak %.4f, lowest limiter gain %.4f\n",
                     seconds, rate, static_cast<long long> (blocks), automationRounds, programChanges,
                     static_cast<int> (processor.plateEngine().appliedTableSequence()), static_cast<double> (outputPeak),
                     static_cast<double> (lowestLimiterGain));
        // Without these, a passing run could mean the motions or the limiter were never exercised.
        if (! sawSidechainDrive || ! sawOrbitMove)
            fail ("the motions never moved");
        if (lowestLimiterGain >= 1.0f)
            fail ("the limiter never engaged, so its bound was never tested");
    }

private:
    // Exits with 1, distinct from the 2 that main returns for a bad argument.
    [[noreturn]] static void fail (const char* what)
    {
        std::fprintf (stderr, "soak failed: %s\n", what);
        std::exit (1);
    }

    double uniform (double low, double high) { return std::uniform_real_distribution<double> (low, high) (random); }

    // Each change is wrapped in a gesture, the way host automation arrives.
    void set (juce::RangedAudioParameter& parameter, float normalised)
    {
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalised);
        parameter.endChangeGesture();
    }

    // Held-on ids are checked first, then held-off ids, then motion amounts, which stay within 0.3
    // to 1.0. Everything else takes the full normalised range.
    void randomise (juce::RangedAudioParameter& parameter)
    {
        const auto& id = parameter.paramID;
        if (isHeldOn (id))
            set (parameter, 1.0f);
        else if (isHeldOff (id))
            set (parameter, 0.0f);
        else if (isMotionAmount (id))
            set (parameter, static_cast<float> (uniform (0.3, 1.0)));
        else
            set (parameter, static_cast<float> (uniform (0.0, 1.0)));
    }

    void randomiseAll()
    {
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                randomise (*ranged);
    }

    // Only held and motion parameters are re-randomised, so the rest keep the values the program
    // just set.
    void holdMotionsOn()
    {
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                if (isHeldOn (ranged->paramID) || isHeldOff (ranged->paramID) || isMotionAmount (ranged->paramID))
                    randomise (*ranged);
    }

    void automateSome()
    {
        const auto& parameters = processor.getParameters();
        // Picks 1 to 8 parameters, possibly repeating one, and skips any that are not ranged.
        const int count = 1 + static_cast<int> (random() % 8);
        for (int i = 0; i < count; ++i)
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[static_cast<int> (random() % static_cast<unsigned> (parameters.size()))]))
                randomise (*ranged);
        ++automationRounds;
    }

    // Sections of a few seconds each: noise, sweeps, clicks, silence and bursts far above full scale
    // that push the limiter. The sidechain is noise under a slow envelope.
    void fillInput (juce::AudioBuffer<float>& buffer, juce::int64 position, int n)
    {
        // Each section lasts 3 s and the five repeat in order. The section is fixed per block by
        // its first sample. For example, position 400,000 gives 400000 / 144000 = 2, the click
        // section.
        const auto section = (position / static_cast<juce::int64> (3.0 * rate)) % 5;
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        for (int i = 0; i < n; ++i)
        {
            const double t = static_cast<double> (position + i) / rate;
            float left = 0.0f, right = 0.0f;
            switch (section)
            {
                case 0:
                    left = 0.5f * noise (random);
                    right = 0.5f * noise (random);
                    break;
                case 1:
                    // The frequency ramps from 60 Hz by 400 Hz per second, restarting every 3 s.
                    left = right = 0.8f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * (60.0 + 400.0 * std::fmod (t, 3.0)) * t));
                    break;
                case 2:
                    // One full-scale click every 4801 samples, about 0.1 s.
                    left = right = ((position + i) % 4801 == 0) ? 1.0f : 0.0f;
                    break;
                case 3:
                    break;
                default:
                    // Four times full scale, which pushes the limiter.
                    left = 4.0f * noise (random);
                    right = 4.0f * noise (random);
                    break;
            }
            // A 0.3 Hz envelope between 0 and 1 shapes the sidechain noise on channels 2 and 3.
            const float envelope = 0.5f + 0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 0.3 * t));
            buffer.setSample (0, i, left);
            buffer.setSample (1, i, right);
            buffer.setSample (2, i, envelope * noise (random));
            buffer.setSample (3, i, envelope * noise (random));
        }
    }

    // out = dry × in + wet × wetSignal with dry + wet = 1 and |wetSignal| <= wetBound, so no output
    // sample may exceed the larger of its input and the bound.
    void checkOutput (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input, int n, juce::int64 position)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                const float out = output.getSample (c, i);
                // The factor allows a tiny rounding margin. For example, input 3.2 gives a limit
                // of about 3.20003, and input 0.1 gives about 1.98002.
                const float limit = juce::jmax (std::abs (input.getSample (c, i)), wetBound) * 1.00001f;
                if (! std::isfinite (out) || std::abs (out) > limit)
                {
                    std::fprintf (stderr, "sample %lld, channel %d: output %g, input %g\n",
                                  static_cast<long long> (position + i), c, static_cast<double> (out),
                                  static_cast<double> (input.getSample (c, i)));
                    fail (std::isfinite (out) ? "output beyond the wet path's bound" : "output not finite");
                }
                outputPeak = juce::jmax (outputPeak, std::abs (out));
            }
    }

    QuelvaneProcessor processor;
    // A fixed seed makes every run with the same length repeat exactly.
    std::minstd_rand random { 20240611 };
    juce::int64 blocks = 0;
    int automationRounds = 0, programChanges = 0;
    float outputPeak = 0.0f, lowestLimiterGain = 1.0f;
    float firstOrbitPhase = 0.0f;
    bool sawSidechainDrive = false, sawOrbitMove = false;
};

} // namespace

int main (int argc, char** argv)
{
    // Defaults to 600 s. atof gives 0 for text that is not a number, and the negated comparison
    // also rejects NaN, so either case returns 2.
    const double seconds = argc > 1 ? std::atof (argv[1]) : 600.0;
    if (! (seconds > 0.0))
        return 2;
    // The framework is initialised before Soak constructs its processor and stays alive until run
    // returns.
    juce::ScopedJuceInitialiser_GUI framework;
    Soak().run (seconds);
    return 0;
}
