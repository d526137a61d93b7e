/*
 * Builds one fixed picture of the window's displays for a given theme. The constructor creates the
 * meters, the two lamps, an analyzer and two sidechain panels, and drives each into a known state
 * once, by ticking and by feeding the same test sines, after which nothing updates them. paint
 * draws the header band, the title and the row labels at fixed pixel positions, and resized places
 * the children at matching fixed bounds, so coordinates in the two methods must change together.
 * The constructor also changes the processor's sidechain parameter, bus layout and published drive
 * values, in the order each panel needs when it is created.
 */
#include "display_gallery.h"

#include "parameter_catalogue.h"
#include "quelvane_processor.h"

#include <cmath>

namespace quelvane::tools
{

namespace
{
    // The meter rows in dBFS. The constructor turns them into gains, and paint prints them cast to
    // int as row labels, for example "-12 dBFS".
    constexpr float meterDecibels[] { -60.0f, -12.0f, 0.0f };

    // Four frames of three sines, left and right a little apart, as a mix would give.
    void feed (SpectrumAnalyzer& analyzer, QuelvaneProcessor& processor)
    {
        constexpr double twoPi = 6.283185307179586;
        // Sample times use the processor's display rate, so the test tones land at 110, 1000, 2500
        // and 8000 Hz whatever rate it reports.
        const double rate = processor.displaySampleRate();
        std::vector<float> left (SpectrumTap::frameSize + 1), right (left.size());
        for (int frame = 0; frame < 4; ++frame)
        {
            for (size_t i = 0; i < left.size(); ++i)
            {
                // t starts from zero in every frame, so all four frames hold identical samples.
                const double t = static_cast<double> (i) / rate;
                left[i] = static_cast<float> (0.5 * std::sin (twoPi * 110.0 * t) + 0.1 * std::sin (twoPi * 1000.0 * t)
                                              + 0.01 * std::sin (twoPi * 8000.0 * t));
                right[i] = static_cast<float> (0.4 * std::sin (twoPi * 110.0 * t) + 0.1 * std::sin (twoPi * 2500.0 * t));
            }
            // The published spectrum is reset before each push, so every frame carries only this
            // buffer.
            processor.publishedSpectrum().reset();
            processor.publishedSpectrum().push (left.data(), right.data(), static_cast<int> (left.size()));
            // The analyzer is ticked once after each pushed frame.
            analyzer.tick();
        }
        // Two ticks without a frame, so the peak line stands clear of the curve.
        analyzer.tick();
        analyzer.tick();
    }
} // namespace

DisplayGallery::DisplayGallery (const vexo_ui::ThemeDescriptor& theme, QuelvaneProcessor& processor)
    : lookAndFeel (theme)
{
    // This is the gallery's own look-and-feel member; the destructor clears it again before the
    // member is destroyed.
    setLookAndFeel (&lookAndFeel);
    setOpaque (true);

    // Each level twice: the RMS, and the peak 6 dB above it but not beyond full scale.
    for (size_t row = 0; row < std::size (meterDecibels); ++row)
    {
        // Worked example for the -12 dB row: the RMS gain is about 0.251 and the peak, at -6 dB,
        // about 0.501. For the 0 dB row the peak is capped, min(6, 0) = 0 dB, which gives a gain
        // of 1.0.
        levels[2 * row] = juce::Decibels::decibelsToGain (meterDecibels[row]);
        levels[2 * row + 1] = juce::Decibels::decibelsToGain (std::min (meterDecibels[row] + 6.0f, 0.0f));
    }
    for (size_t row = 0; row < std::size (meterDecibels); ++row)
        for (const char* name : { "IN", "OUT" })
        {
            // The IN and OUT meters of a row read the same pair. The lambda keeps a raw pointer
            // into levels, which stays valid because levels is declared before meters and is
            // therefore destroyed after them.
            const float* pair = levels.data() + 2 * row;
            const auto source = [pair] (float& rms, float& peak) { rms = pair[0]; peak = pair[1]; };
            auto meter = std::make_unique<LevelMeter> (name, juce::String(), source);
            // Each meter is ticked 120 times here and never again, so what it shows is its state
            // after those ticks.
            for (int tick = 0; tick < 120; ++tick)
                meter->tick();
            addAndMakeVisible (*meter);
            meters.push_back (std::move (meter));
        }

    // Only the lit lamp's brightness is set; lampDark keeps its default.
    lampLit.brightness = 1.0f;
    addAndMakeVisible (lampDark);
    addAndMakeVisible (lampLit);

    analyzer = std::make_unique<SpectrumAnalyzer> (processor);
    feed (*analyzer, processor);
    addAndMakeVisible (*analyzer);

    // Switched on but with no sidechain bus: the knobs stay dimmed.
    if (auto* on = processor.parameterTree().getParameter (param::scOn.id()))
        on->setValueNotifyingHost (1.0f);
    // This panel is created before the bus layout changes, so it sees the processor with its
    // sidechain bus as it was.
    panelWithout = std::make_unique<SidechainPanel> (processor);

    auto layout = processor.getBusesLayout();
    // Bus 1 is set to stereo only when a second input bus exists.
    if (layout.inputBuses.size() > 1)
        layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    processor.setBusesLayout (layout);
    // These drive values are set only while panelWith is being created, then zeroed, so the
    // processor is not left holding them.
    processor.publishedMotion().sidechainWhoopDrive = 0.62f;
    processor.publishedMotion().sidechainSloshDrive = 0.35f;
    panelWith = std::make_unique<SidechainPanel> (processor);
    processor.publishedMotion().sidechainWhoopDrive = 0.0f;
    processor.publishedMotion().sidechainSloshDrive = 0.0f;

    for (auto* panel : { panelWithout.get(), panelWith.get() })
    {
        // Each panel's own analyzer gets the same four frames as the gallery's analyzer, and every
        // knob caption is recoloured with the theme's strong text colour.
        feed (panel->analyzer, processor);
        for (auto& knob : panel->knobs)
            knob->caption.setColour (juce::Label::textColourId, theme.textStrong);
        addAndMakeVisible (*panel);
    }
}

DisplayGallery::~DisplayGallery()
{
    // The look-and-feel is detached before the lookAndFeel member is destroyed.
    setLookAndFeel (nullptr);
}

void DisplayGallery::paint (juce::Graphics& g)
{
    const auto& theme = vexo_ui::themeFor (*this);
    g.fillAll (theme.background);
    // The meters and the lamp live in the window's header.
    g.setColour (theme.header);
    // The header band is 156 px tall, and the outline is drawn as its last pixel row at y 155.
    g.fillRect (0, 0, getWidth(), 156);
    g.setColour (theme.outline);
    g.fillRect (0, 155, getWidth(), 1);

    g.setColour (theme.backgroundText);
    g.setFont (lookAndFeel.themeFont (20.0f, true));
    g.drawText (theme.name + "  (" + theme.id + ")", 12, 8, getWidth() - 24, 28, juce::Justification::centredLeft, true);

    g.setFont (lookAndFeel.themeFont (11.0f));
    // Row labels sit at y = 56 + row × 32, the same rows resized gives the meters.
    for (size_t row = 0; row < std::size (meterDecibels); ++row)
        g.drawText (juce::String (static_cast<int> (meterDecibels[row])) + " dBFS", 12, 56 + static_cast<int> (row) * 32, 80, 24,
                    juce::Justification::centredLeft, true);
    // The lamp labels at x 332 sit just left of the lamps, which resized places at x 392.
    g.drawText ("dark", 332, 56, 60, 24, juce::Justification::centredLeft, true);
    g.drawText ("lit", 332, 88, 60, 24, juce::Justification::centredLeft, true);
    // The panel captions at y 160 and 334 sit just above the panels, which start at y 178 and 352.
    g.drawText ("no sidechain bus", 12, 160, 300, 16, juce::Justification::centredLeft, true);
    g.drawText ("sidechain bus and SIDECHAIN ON", 12, 334, 300, 16, juce::Justification::centredLeft, true);
}

void DisplayGallery::resized()
{
    for (size_t i = 0; i < meters.size(); ++i)
        meters[i]->setBounds (92 + static_cast<int> (i % 2) * 108, 56 + static_cast<int> (i / 2) * 32, 100, 24);
    lampDark.setBounds (392, 56, 56, 24);
    lampLit.setBounds (392, 88, 56, 24);
    analyzer->setBounds (604, 52, 372, 96);
    // At 976 px wide with x 12, each panel leaves a 12 px margin on both sides of the 1000 px
    // gallery.
    panelWithout->setBounds (12, 178, 976, 150);
    panelWith->setBounds (12, 352, 976, 150);
}

} // namespace quelvane::tools
