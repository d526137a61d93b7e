#include "plate_editor.h"

#include "editor_layout.h"
#include "font_options.h"
#include "parameter_catalogue.h"
#include "readable_ink.h"

namespace quelvane
{

namespace
{
    const char* const applicationName = "Quelvane";

    juce::Rectangle<int> toRect (const layout::Box& b) { return { b.x, b.y, b.w, b.h }; }

    const ParameterHandle globalKnobParameters[] { param::decay, param::air, param::inGain, param::tilt, param::predelay,
                                                   param::wetLoCut, param::mix, param::sloshRate, param::orbitRate };

    const char* const thumbnailHelp[] { "Low plate - click to focus and edit it.", "Low-mid plate - click to focus and edit it.",
                                        "Hi-mid plate - click to focus and edit it.", "High plate - click to focus and edit it." };

    const char* const inputMeterHelp =
        "Input feeding the plates: the filled bar is average (RMS) level and the thin tick is the recent peak, on a -60 "
        "to 0 dBFS scale. A red tick means the peak went above -0.5 dBFS.";
    const char* const outputMeterHelp =
        "Final output after the mix: the filled bar is average (RMS) level and the thin tick is the recent peak, on a -60 "
        "to 0 dBFS scale. A red tick means the peak went above -0.5 dBFS.";

    constexpr int zoomItemBase = 0x5A00;
    constexpr int skinItemBase = 0x5400;

    // Names compared a code point at a time, each in upper case; a prefix sorts first.
    bool nameBefore (const juce::String& a, const juce::String& b)
    {
        auto pa = a.getCharPointer(), pb = b.getCharPointer();
        for (;;)
        {
            const auto ca = juce::CharacterFunctions::toUpperCase (pa.getAndAdvance());
            const auto cb = juce::CharacterFunctions::toUpperCase (pb.getAndAdvance());
            if (ca != cb || ca == 0)
                return ca < cb;
        }
    }

    void setUpSectionLabel (juce::Label& label, const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (vexo_ui::makeFont (10.5f, juce::Font::bold));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setInterceptsMouseClicks (false, false);
    }
} // namespace

PlateEditor::PlateEditor (QuelvaneProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      themeSettings { p.parameters, p.stateLock, applicationName, "vexoSteel" },
      lookAndFeel (vexo_ui::themeById (themeSettings.currentThemeId())),
      fontRouting (lookAndFeel),
      tooltipWindow (this, 600),
      zoomSettings { p.parameters, p.stateLock, applicationName },
      plateView (p.parameters),
      presetStore (p, applicationName, juce::File())
{
    tooltipWindow.setName ("tooltip");
    plateView.setTitle ("Plate placement");
    plateView.setDescription ("Drag the driver, stereo pickup, and water pool handles across the plate");
    plateView.setTooltip ("Place the water pool on the plate - modes that move a lot under the pool bend the most.");
    plateView.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    followPublishedMotion (plateView, processor.motionFeedback);

    themeSettings.storeThemeId (themeSettings.currentThemeId());

    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (content);
    content.setInterceptsMouseClicks (false, true);

    titleLabel.setText ("Quelvane", juce::dontSendNotification);
    titleLabel.setFont (vexo_ui::makeFont (22.0f, juce::Font::bold));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (titleLabel);

    helpButton.setComponentID ("helpButton");
    helpButton.setTitle ("About Quelvane");
    helpButton.setDescription ("About Quelvane and contact information");
    helpButton.setTooltip ("About Quelvane, and how to reach us.");
    helpButton.onClick = [this] { showAboutBox(); };
    addAndMakeVisible (helpButton);

    buildPresetBar();

    updateButton.setDescription ("Check for updates");
    updateButton.setTooltip ("Check online whether a newer version of Quelvane exists");
    updateButton.onClick = [this] { startUpdateCheck(); };
    addAndMakeVisible (updateButton);
    updateStatusLabel.setFont (vexo_ui::makeFont (10.5f));
    updateStatusLabel.setJustificationType (juce::Justification::centredLeft);
    updateStatusLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (updateStatusLabel);

    auto& feedback = processor.motionFeedback;
    inputMeter = std::make_unique<LevelMeter> ("IN", inputMeterHelp, [&feedback] (float& rms, float& peak) {
        rms = feedback.inputRms.load (std::memory_order_relaxed);
        peak = feedback.inputPeak.load (std::memory_order_relaxed);
    });
    outputMeter = std::make_unique<LevelMeter> ("OUT", outputMeterHelp, [&feedback] (float& rms, float& peak) {
        rms = feedback.outputRms.load (std::memory_order_relaxed);
        peak = feedback.outputPeak.load (std::memory_order_relaxed);
    });
    limitLed = std::make_unique<LimitLed>();
    addAndMakeVisible (*inputMeter);
    addAndMakeVisible (*outputMeter);
    addAndMakeVisible (*limitLed);

    setUpSectionLabel (bandPlatesLabel, "BAND PLATES");
    setUpSectionLabel (plateTitleLabel, "PLATE");
    setUpSectionLabel (focusedControlsLabel, "FOCUSED CONTROLS");
    setUpSectionLabel (globalLabel, "GLOBAL");
    for (auto* label : { &bandPlatesLabel, &plateTitleLabel, &focusedControlsLabel, &globalLabel })
        addAndMakeVisible (*label);

    linkToggle.setToggleState (false, juce::dontSendNotification);
    linkToggle.setTitle ("Link plate edits");
    linkToggle.setDescription ("Apply geometry and placement changes to all four plates");
    linkToggle.setTooltip ("Link the four plates so size, shape, and placement move together. Water, Orbit, Whoop, Drift, "
                           "level, and decay trims stay independent.");
    linkToggle.onClick = [this] { linkToggled(); };
    addAndMakeVisible (linkToggle);

    for (int b = 0; b < 4; ++b)
    {
        thumbnails[static_cast<size_t> (b)] = std::make_unique<PlateThumbnail> (processor.parameters, b);
        auto& thumb = *thumbnails[static_cast<size_t> (b)];
        thumb.setTooltip (thumbnailHelp[b]);
        thumb.onClick = [this, b] { focusBand (b); };
        addAndMakeVisible (thumb);
    }

    for (int k = 0; k < 3; ++k)
    {
        dividers[static_cast<size_t> (k)] = std::make_unique<CrossoverDivider> (
            processor.parameters, param::xover[k].id(), param::xover[k].row().caption, crossoverLimitFor (processor.parameters, k));
        dividers[static_cast<size_t> (k)]->onChange = [this] { updateCrossovers(); };
        addAndMakeVisible (*dividers[static_cast<size_t> (k)]);
    }
    updateCrossovers();

    plateCountSelector = std::make_unique<PlateCountSelector> (processor.parameters, [this] (int n) { plateCountChanged (n); });
    addAndMakeVisible (*plateCountSelector);

    hintLabel.setText ("drag driver / pickups / water pool", juce::dontSendNotification);
    hintLabel.setFont (vexo_ui::makeFont (11.0f));
    hintLabel.setJustificationType (juce::Justification::centred);
    hintLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (hintLabel);

    addAndMakeVisible (plateView);

    for (int k = 0; k < 9; ++k)
    {
        const auto& row = globalKnobParameters[k].row();
        globalKnobs[static_cast<size_t> (k)] = std::make_unique<Knob> (processor.parameters, row.id, row.caption, false);
        globalKnobs[static_cast<size_t> (k)]->slider.setTooltip (row.help);
        addAndMakeVisible (*globalKnobs[static_cast<size_t> (k)]);
    }

    applyMetalButton.setTitle ("Apply metal to all plates");
    applyMetalButton.setDescription ("Copy the focused plate's metal onto all four plates.");
    applyMetalButton.setTooltip ("Copy the focused plate's metal onto all four plates.");
    applyMetalButton.onClick = [this] { applyMetalToAll(); };
    addAndMakeVisible (applyMetalButton);

    sidechainPanel = std::make_unique<SidechainPanel> (processor);
    addAndMakeVisible (*sidechainPanel);

    focusBand (0);

    // Everything but the tooltip window and the content goes into the scaled content, in order.
    const auto children = getChildren(); // a copy: moving a child changes the list
    for (auto* child : children)
        if (child != &content && child != &tooltipWindow)
            content.addChildComponent (child); // as they are: the plate count may have hidden some

    contextMenuCatcher = std::make_unique<ContextMenuCatcher> (*this);
    addAndMakeVisible (*contextMenuCatcher);

    // The children were built before they had this window's look; give it to them now.
    sendLookAndFeelChange();
    refreshThemeColours();

    // Read before the size limits apply: they resize the window, which writes its zoom.
    double z = layout::restoredZoom (zoomSettings.stateZoom(), zoomSettings.settingsZoom());
    // A zoom saved on a larger screen opens as large as this one allows.
    if (const auto area = usableScreenArea(); ! area.isEmpty())
        z = std::min (z, layout::largestFittingZoom (area.getWidth(), area.getHeight()));

    // While it is built the editor's constrainer is its own: no host has given it another yet.
    setResizable (true, true);
    setResizeLimits (700, 547, 2000, 1564);
    if (auto* own = getConstrainer())
        own->setFixedAspectRatio (layout::width / static_cast<double> (layout::height));

    const auto size = layout::sizeForZoom (z);
    setSize (size.w, size.h);

    // Keys stay with the host: only text fields take focus from a click.
    std::function<void (juce::Component&)> noClickFocus = [&noClickFocus] (juce::Component& c) {
        if (dynamic_cast<juce::TextEditor*> (&c) == nullptr)
            c.setMouseClickGrabsKeyboardFocus (false);
        for (auto* child : c.getChildren())
            noClickFocus (*child);
    };
    noClickFocus (*this);

    startTimer (100);
}

PlateEditor::~PlateEditor()
{
    stopTimer();
    zoomSettings.storeZoom (zoom());
    // The box belongs to the framework's modal callback, which deletes it once its modal state ends.
    if (auto* box = openAboutBox.getComponent())
    {
        box->exitModalState (0);
        content.removeChildComponent (box);
    }
    contextMenuCatcher.reset();
    for (auto& knob : focusKnobs)
        knob.reset();
    setLookAndFeel (nullptr);
}

void PlateEditor::buildPresetBar()
{
    const int n = processor.getNumPrograms();
    factoryOrder.resize (static_cast<size_t> (std::max (n, 0)));
    for (int i = 0; i < n; ++i)
        factoryOrder[static_cast<size_t> (i)] = i;
    std::stable_sort (factoryOrder.begin(), factoryOrder.end(), [this] (int a, int b) { return nameBefore (processor.getProgramName (a), processor.getProgramName (b)); });
    factoryPosition.assign (factoryOrder.size(), 0);
    for (size_t k = 0; k < factoryOrder.size(); ++k)
        factoryPosition[static_cast<size_t> (factoryOrder[k])] = static_cast<int> (k);

    vexo_ui::PresetBar::Config config;
    for (const int index : factoryOrder)
        config.factoryNames.add (processor.getProgramName (index));
    config.onFactorySelected = [this] (int k) {
        if (k >= 0 && k < static_cast<int> (factoryOrder.size()))
        {
            processor.setCurrentProgram (factoryOrder[static_cast<size_t> (k)]);
            processor.chooseUserPreset ({});
        }
    };
    // The processor keeps what the bar chose, so the next window and a restored session show it.
    config.onUserPresetChosen = [this] (const juce::String& name) { processor.chooseUserPreset (name); };
    config.onUserPresetRenamed = [this] (const juce::String& name) { processor.presetChoice.rename (name); };
    presetBar = std::make_unique<vexo_ui::PresetBar> (presetStore, config);

    followPresetChoice();
    presetBar->setComponentID ("presetBar");
    addAndMakeVisible (*presetBar);
}

void PlateEditor::paint (juce::Graphics& g)
{
    const auto& t = lookAndFeel.theme();
    g.fillAll (t.background);
    g.addTransform (juce::AffineTransform::scale (static_cast<float> (zoom())));

    g.setColour (t.header);
    g.fillRect (0, 0, layout::width, 44);
    g.setColour (t.outline);
    g.fillRect (0, 43, layout::width, 1);

    for (const auto& r : sectionRects)
    {
        g.setColour (t.surface);
        g.fillRoundedRectangle (r.toFloat(), 6.0f);
        g.setColour (t.outline);
        g.drawRoundedRectangle (static_cast<float> (r.getX()) + 0.5f, static_cast<float> (r.getY()) + 0.5f,
                                static_cast<float> (std::max (r.getWidth() - 1, 0)),
                                static_cast<float> (std::max (r.getHeight() - 1, 0)), 6.0f, 1.0f);
    }

    if (focusedBand >= 0 && focusedBand < 4)
    {
        g.setColour (t.bandColours[static_cast<size_t> (focusedBand)]);
        g.fillRoundedRectangle (24.0f, 202.0f, 4.0f, 10.0f, 1.0f);
    }

    if (linkToggle.getToggleState())
    {
        g.setColour (t.accent.withAlpha (static_cast<juce::uint8> (0xa6)));
        const int last = std::clamp (activePlateCount, 1, 4) - 1;
        const int first = layout::thumbnailCentre (0);
        const int end = layout::thumbnailCentre (last);
        if (end > first)
            g.fillRect (first, layout::linkBar.y, end - first, layout::linkBar.h);
        for (int i = 0; i <= last; ++i)
        {
            const int top = thumbnailRects[static_cast<size_t> (i)].getY();
            if (top + 1 > layout::linkBar.y)
                g.fillRect (layout::thumbnailCentre (i), layout::linkBar.y, layout::linkBar.h, top + 1 - layout::linkBar.y);
        }
    }

    const int ruleLeft = thumbnailRects[0].getX();
    const int ruleWidth = thumbnailRects[3].getRight() - ruleLeft;
    if (ruleWidth > 0)
    {
        g.setColour (t.outline.brighter (0.12f));
        g.fillRect (ruleLeft, 184, ruleWidth, 1);
    }
}

void PlateEditor::resized()
{
    content.setBounds (0, 0, layout::width, layout::height);
    content.setTransform (juce::AffineTransform::scale (static_cast<float> (zoom())));
    if (contextMenuCatcher != nullptr)
        contextMenuCatcher->setBounds (getLocalBounds());

    titleLabel.setBounds (toRect (layout::title));
    updateButton.setBounds (toRect (layout::updateButton));
    updateStatusLabel.setBounds (toRect (layout::updateStatus));
    inputMeter->setBounds (toRect (layout::inputMeter));
    outputMeter->setBounds (toRect (layout::outputMeter));
    limitLed->setBounds (toRect (layout::limiterLamp));
    presetBar->setBounds (toRect (layout::presetBar));
    helpButton.setBounds (toRect (layout::helpButton));

    bandPlatesLabel.setBounds (toRect (layout::bandPlatesLabel));
    linkToggle.setBounds (toRect (layout::linkToggle));
    plateCountSelector->setBounds (toRect (layout::plateCountSelector));
    for (int b = 0; b < 4; ++b)
    {
        thumbnailRects[static_cast<size_t> (b)] = toRect (layout::thumbnails[static_cast<size_t> (b)]);
        thumbnails[static_cast<size_t> (b)]->setBounds (thumbnailRects[static_cast<size_t> (b)]);
    }
    for (int k = 0; k < 3; ++k)
        dividers[static_cast<size_t> (k)]->setBounds (toRect (layout::divider (k)));

    plateTitleLabel.setBounds (toRect (layout::plateTitle));
    applyMetalButton.setBounds (toRect (layout::applyMetalButton));
    plateView.setBounds (toRect (layout::plateView));
    hintLabel.setBounds (toRect (layout::hint));
    focusedControlsLabel.setBounds (toRect (layout::focusedControlsLabel));
    for (int k = 0; k < 9; ++k)
        if (auto& knob = focusKnobs[static_cast<size_t> (k)])
            knob->setBounds (toRect (layout::focusKnob (k)));
    globalLabel.setBounds (toRect (layout::globalLabel));
    for (int k = 0; k < 9; ++k)
        globalKnobs[static_cast<size_t> (k)]->setBounds (toRect (layout::globalKnob (k)));
    fitKnobValueTexts();
    sidechainPanel->setBounds (toRect (layout::sidechainPanel));
    for (size_t s = 0; s < 4; ++s)
        sectionRects[s] = toRect (layout::sections[s]);

    if (getWidth() > 0) // not while the window is still being built at no size
        zoomSettings.storeStateZoom (zoom());
}

void PlateEditor::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        showZoomMenu (e.getScreenPosition());
}

void PlateEditor::timerCallback()
{
    updateCrossovers();

    const float c = limitLed->brightness;
    const float gain = processor.motionFeedback.limiterGain.load (std::memory_order_relaxed);
    const float target = gain < 0.999f ? 1.0f : 0.72f * c;
    if (std::abs (target - c) > 0.005f)
    {
        limitLed->brightness = target < 0.02f ? 0.0f : target;
        limitLed->repaint();
    }

    sidechainPanel->refresh();

    if (presetBar != nullptr)
        followPresetChoice();

    const auto result = processor.updateChecker.getResult();
    juce::String status;
    switch (result.status)
    {
        case UpdateChecker::checking:
            status = "Checking...";
            break;
        case UpdateChecker::upToDate:
            status = "Up to date";
            break;
        case UpdateChecker::updateAvailable:
            status = "Update available: " + result.latestVersion;
            break;
        case UpdateChecker::checkFailed:
            status = "Update check failed";
            break;
        default:
            break;
    }
    if (updateStatusLabel.getText() != status)
        updateStatusLabel.setText (status, juce::dontSendNotification);
    updateButton.setEnabled (result.status != UpdateChecker::checking);
}

void PlateEditor::followPresetChoice()
{
    // The bar shows what the processor holds: a user preset by name, else the selected program, and
    // the mark of an edit since; the bar ignores a choice it was already shown.
    const int program = processor.getCurrentProgram();
    const bool listed = processor.programSelected.load() && program >= 0 && program < static_cast<int> (factoryPosition.size());
    presetBar->follow ({ processor.presetChoice.userPreset(), listed ? factoryPosition[static_cast<size_t> (program)] : -1,
                         processor.presetChoice.modified() });
}

void PlateEditor::startUpdateCheck()
{
    // The checker does nothing while its thread runs, and says "checking" as soon as it starts.
    processor.updateChecker.startCheck (QUELVANE_VERSION_STRING);
    updateStatusLabel.setText ("Checking...", juce::dontSendNotification);
}

juce::Rectangle<int> PlateEditor::usableScreenArea() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // Before the window is shown, the host will most likely open it on the main screen.
    const auto* display = isShowing() ? displays.getDisplayForRect (getScreenBounds()) : displays.getPrimaryDisplay();
    return display != nullptr ? display->userArea : juce::Rectangle<int>();
}

juce::PopupMenu PlateEditor::zoomMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addSectionHeader ("Zoom");
    const char* zoomTexts[] { "70%", "85%", "100%", "125%", "150%", "200%" };
    const auto area = usableScreenArea();
    for (size_t i = 0; i < layout::menuZooms.size(); ++i)
    {
        const double z = layout::menuZooms[i];
        const bool fits = area.isEmpty() || layout::zoomFits (z, area.getWidth(), area.getHeight());
        menu.addItem (zoomItemBase + static_cast<int> (i), zoomTexts[i], fits, std::abs (z - zoom()) < 0.01);
    }

    juce::PopupMenu skins;
    const auto& themes = vexo_ui::builtInThemes();
    const auto current = themeSettings.currentThemeId();
    for (size_t i = 0; i < themes.size(); ++i)
        skins.addItem (skinItemBase + static_cast<int> (i), themes[i].name, true, themes[i].id == current);
    menu.addSubMenu ("Skin", skins);
    return menu;
}

void PlateEditor::showZoomMenu (juce::Point<int> screenPosition)
{
    auto menu = zoomMenu();
    juce::Component::SafePointer<PlateEditor> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ screenPosition.x, screenPosition.y, 1, 1 }),
                        [safe] (int result) {
                            if (auto* editor = safe.getComponent())
                                editor->menuItemChosen (result);
                        });
}

void PlateEditor::menuItemChosen (int result)
{
    if (result == 0)
        return;
    if (result >= zoomItemBase && result < zoomItemBase + static_cast<int> (layout::menuZooms.size()))
    {
        const double z = layout::menuZooms[static_cast<size_t> (result - zoomItemBase)];
        const auto size = layout::sizeForZoom (z);
        setSize (size.w, size.h);
        zoomSettings.storeZoom (z);
        return;
    }
    const int index = result - skinItemBase;
    const auto& all = vexo_ui::builtInThemes();
    if (index >= 0 && index < static_cast<int> (all.size()) && all[static_cast<size_t> (index)].id.isNotEmpty())
        applyTheme (all[static_cast<size_t> (index)].id);
}

void PlateEditor::applyTheme (const juce::String& id)
{
    themeSettings.storeUserThemeId (id);
    const auto chosen = themeSettings.currentThemeId();
    lookAndFeel.setTheme (vexo_ui::themeById (chosen));
    // Fonts already resolved hold the old family; look them up again through the new theme.
    vexo_ui::ScopedFontRouting::forgetCachedTypefaces();
    vexo_ui::ScopedFontRouting::refreshLabelFonts (*this);
    sendLookAndFeelChange();
    refreshThemeColours();
    repaint();
}

void PlateEditor::showAboutBox()
{
    // In the scaled content the box keeps its place at every zoom; its arrow is short enough to reach
    // a button this close to the window's edge without the box covering it.
    auto panel = std::make_unique<AboutPanel>();
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (panel), helpButton.getBounds(), &content);
    box.setArrowSize (static_cast<float> (layout::aboutArrow));
    box.updatePosition (helpButton.getBounds(), content.getLocalBounds());
    openAboutBox = &box;
}

void PlateEditor::refreshThemeColours()
{
    const auto& t = lookAndFeel.theme();
    titleLabel.setColour (juce::Label::textColourId, t.backgroundText);
    helpButton.setColour (juce::TextButton::buttonColourId, t.surface);
    helpButton.setColour (juce::TextButton::textColourOffId, readableInk (t, 0.35f));
    updateButton.setColour (juce::TextButton::buttonColourId, t.surface);
    updateButton.setColour (juce::TextButton::textColourOffId, t.text);
    updateStatusLabel.setColour (juce::Label::textColourId, t.backgroundTextDim);
    hintLabel.setColour (juce::Label::textColourId, dimmedInk (t.text, 0xc7, t.surface, 7.0));
    for (auto* label : { &bandPlatesLabel, &plateTitleLabel, &focusedControlsLabel, &globalLabel })
        label->setColour (juce::Label::textColourId, t.text);
    applyMetalButton.setColour (juce::TextButton::buttonColourId, t.surface);
    applyMetalButton.setColour (juce::TextButton::textColourOffId, t.text);

    for (auto& knob : globalKnobs)
        knob->caption.setColour (juce::Label::textColourId, vexo_ui::themeFor (*knob).textStrong);
    for (auto& knob : focusKnobs)
        if (knob != nullptr)
            knob->caption.setColour (juce::Label::textColourId, vexo_ui::themeFor (*knob).textStrong);
    for (auto& knob : sidechainPanel->knobs)
        knob->caption.setColour (juce::Label::textColourId, vexo_ui::themeFor (*knob).textStrong);

    fitKnobValueTexts(); // another skin, another font
    for (auto& thumb : thumbnails)
        thumb->refreshColours();
    plateCountSelector->refreshColours();
    for (auto& d : dividers)
        d->refreshColours();
    sidechainPanel->repaint();
}

void PlateEditor::fitKnobValueTexts()
{
    const auto rowOf = [] (auto& knobs) {
        std::vector<Knob*> row;
        for (auto& knob : knobs)
            row.push_back (knob.get());
        return row;
    };
    fitValueTexts (rowOf (globalKnobs));
    fitValueTexts (rowOf (focusKnobs)); // one grid, one size
}

void PlateEditor::repaintLayoutArea (const layout::Box& box)
{
    const float z = static_cast<float> (zoom());
    repaint (toRect (box).toFloat().transformedBy (juce::AffineTransform::scale (z)).getSmallestIntegerContainer());
}

bool PlateEditor::ContextMenuCatcher::hitTest (int x, int y)
{
    if (testing)
        return false;
    const auto mods = juce::ModifierKeys::currentModifiers;
    if (! mods.isAnyMouseButtonDown() || ! mods.isPopupMenu())
        return false;
    testing = true;
    auto* under = getParentComponent() != nullptr ? getParentComponent()->getComponentAt (x + getX(), y + getY()) : nullptr;
    bool inTextField = false;
    for (auto* c = under; c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<juce::TextEditor*> (c) != nullptr)
            inTextField = true;
    testing = false;
    return ! inTextField;
}

void PlateEditor::ContextMenuCatcher::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        editor.showZoomMenu (e.getScreenPosition());
}

} // namespace quelvane
