/*
 * Builds the header bar and keeps it current. The constructor hooks the two level meters to the
 * processor's motion feedback through lambdas and sets up the title, help button, preset bar and
 * update controls. The window's clock then calls tick every frame for the meters, and refresh ten
 * times a second for the limiter lamp, the preset choice and the update status. The about box is
 * launched in a component the caller passes and held only through a safe pointer, so the header
 * can close it without owning it.
 */
#include "header_bar.h"

#include "about_panel.h"
#include "editor_layout.h"
#include "layout_bounds.h"
#include "font_options.h"
#include "readable_ink.h"
#include "vexo_look_and_feel.h"

namespace quelvane
{

namespace
{
    const char* const inputMeterHelp =
        "Input feeding the plates: the filled bar is average (RMS) level and the thin tick is the recent peak, on a -60 "
        "to 0 dBFS scale. A red tick means the peak went above -0.5 dBFS.";
    const char* const outputMeterHelp =
        "Final output after the mix: the filled bar is average (RMS) level and the thin tick is the recent peak, on a -60 "
        "to 0 dBFS scale. A red tick means the peak went above -0.5 dBFS.";

    // Any status not listed leaves the label empty.
    juce::String updateStatusText (const UpdateChecker::CheckResult& result)
    {
        switch (result.status)
        {
            case UpdateChecker::checking:
                return "Checking...";
            case UpdateChecker::upToDate:
                return "Up to date";
            case UpdateChecker::updateAvailable:
                return "Update available: " + result.latestVersion;
            case UpdateChecker::checkFailed:
                return "Update check failed";
            default:
                return {};
        }
    }
} // namespace

// The meter lambdas keep a reference to the link, so the link must outlive this header; the rms
// and peak loads are separate relaxed reads, so nothing ties the two values to the same moment.
HeaderBar::HeaderBar (EditorLink& p, const juce::String& applicationName)
    : inputMeter ("IN", inputMeterHelp,
                  [&p] (float& rms, float& peak) {
                      rms = p.motionFeedback().inputRms.load (std::memory_order_relaxed);
                      peak = p.motionFeedback().inputPeak.load (std::memory_order_relaxed);
                  }),
      outputMeter ("OUT", outputMeterHelp,
                   [&p] (float& rms, float& peak) {
                       rms = p.motionFeedback().outputRms.load (std::memory_order_relaxed);
                       peak = p.motionFeedback().outputPeak.load (std::memory_order_relaxed);
                   }),
      processor (p),
      presetStore (p.audioProcessor(), applicationName, juce::File()),
      presetFeed (p)
{
    title.setText ("Quelvane", juce::dontSendNotification);
    title.setFont (vexo_ui::makeFont (22.0f, juce::Font::bold));
    title.setJustificationType (juce::Justification::centredLeft);
    title.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (title);

    helpButton.setComponentID ("helpButton");
    helpButton.setTitle ("About Quelvane");
    helpButton.setDescription ("About Quelvane and contact information");
    helpButton.setTooltip ("About Quelvane, and how to reach us.");
    addAndMakeVisible (helpButton);

    // The store and the feed are both built in the initializer list before this body runs; calling
    // showChoice at once shows the current preset before the first refresh.
    presetBar = std::make_unique<vexo_ui::PresetBar> (presetStore, presetFeed.config());
    presetFeed.showChoice (*presetBar);
    presetBar->setComponentID ("presetBar");
    addAndMakeVisible (*presetBar);

    updateButton.setDescription ("Check for updates");
    updateButton.setTooltip ("Check online whether a newer version of Quelvane exists");
    updateButton.onClick = [this] { startUpdateCheck(); };
    addAndMakeVisible (updateButton);
    updateStatus.setFont (vexo_ui::makeFont (10.5f));
    updateStatus.setJustificationType (juce::Justification::centredLeft);
    updateStatus.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (updateStatus);

    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);
    addAndMakeVisible (limitLed);
}

HeaderBar::~HeaderBar()
{
    // Closing here means no about box stays open after the header that opened it is gone.
    closeAboutBox();
}

void HeaderBar::paint (juce::Graphics& g)
{
    const auto& theme = vexo_ui::themeFor (*this);
    g.setColour (theme.header);
    g.fillRect (getLocalBounds());
    g.setColour (theme.outline);
    // A one-unit rule along the bar's foot, drawn over the fill.
    g.fillRect (0, getHeight() - 1, getWidth(), 1);
}

void HeaderBar::resized()
{
    title.setBounds (boundsIn (layout::header, layout::title));
    updateButton.setBounds (boundsIn (layout::header, layout::updateButton));
    updateStatus.setBounds (boundsIn (layout::header, layout::updateStatus));
    inputMeter.setBounds (boundsIn (layout::header, layout::inputMeter));
    outputMeter.setBounds (boundsIn (layout::header, layout::outputMeter));
    limitLed.setBounds (boundsIn (layout::header, layout::limiterLamp));
    presetBar->setBounds (boundsIn (layout::header, layout::presetBar));
    helpButton.setBounds (boundsIn (layout::header, layout::helpButton));
}

void HeaderBar::lookAndFeelChanged()
{
    const auto& t = vexo_ui::themeFor (*this);
    title.setColour (juce::Label::textColourId, t.backgroundText);
    helpButton.setColour (juce::TextButton::buttonColourId, t.surface);
    helpButton.setColour (juce::TextButton::textColourOffId, readableInk (t, 0.35f));
    updateButton.setColour (juce::TextButton::buttonColourId, t.surface);
    updateButton.setColour (juce::TextButton::textColourOffId, t.text);
    updateStatus.setColour (juce::Label::textColourId, t.backgroundTextDim);
    // Repainting is needed because paint reads the header and outline colours from the theme.
    repaint();
}

void HeaderBar::tick()
{
    inputMeter.tick();
    outputMeter.tick();
}

void HeaderBar::refresh()
{
    // The lamp follows the limiter gain the audio side last published.
    limitLed.follow (processor.motionFeedback().limiterGain.load (std::memory_order_relaxed));
    presetFeed.showChoice (*presetBar);

    const auto result = processor.updateChecker().getResult();
    const auto status = updateStatusText (result);
    // The status is compared first so an unchanged status makes no call on the label.
    if (updateStatus.getText() != status)
        updateStatus.setText (status, juce::dontSendNotification);
    // The button stays disabled while a check runs, as a start in that time does nothing.
    updateButton.setEnabled (result.status != UpdateChecker::checking);
}

void HeaderBar::startUpdateCheck()
{
    // The checker does nothing while its thread runs, and says "checking" as soon as it starts.
    processor.updateChecker().startCheck (QUELVANE_VERSION_STRING);
    // Set at once so the label answers the click before the next refresh reads the checker.
    updateStatus.setText ("Checking...", juce::dontSendNotification);
}

void HeaderBar::showAboutBox (juce::Component& within)
{
    // In the scaled content the box keeps its place at every zoom; its arrow is short enough to reach
    // a button this close to the window's edge without the box covering it.
    const auto button = within.getLocalArea (&helpButton, helpButton.getLocalBounds());
    // The returned box is owned elsewhere; keeping only a safe pointer lets aboutBox and
    // closeAboutBox see null once it has been deleted.
    auto& box = juce::CallOutBox::launchAsynchronously (std::make_unique<AboutPanel>(), button, &within);
    box.setArrowSize (static_cast<float> (layout::aboutArrow));
    // The arrow size is set after launch, so the position is worked out again with it, kept inside
    // the content's bounds.
    box.updatePosition (button, within.getLocalBounds());
    openAboutBox = &box;
}

void HeaderBar::closeAboutBox()
{
    // The box belongs to the framework's modal callback, which deletes it once its modal state ends.
    if (auto* box = openAboutBox.getComponent())
    {
        // Taking the box from its parent as well removes it from the screen at once, not only when
        // its deletion comes.
        box->exitModalState (0);
        if (auto* parent = box->getParentComponent())
            parent->removeChildComponent (box);
    }
}

} // namespace quelvane
