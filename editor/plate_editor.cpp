#include "plate_editor.h"

#include "layout_bounds.h"

namespace quelvane
{

namespace
{
    const char* const applicationName = "Quelvane";

    // One clock for everything that moves: the meters, the plate view and the analyzer every tick,
    // the rest every third. One wake-up a tick, not one per component.
    constexpr int displayTickMs = 33;
    constexpr int ticksPerPoll = 3;

    constexpr int zoomItemBase = 0x5A00;
    constexpr int skinItemBase = 0x5400;

} // namespace

PlateEditor::PlateEditor (EditorLink& p)
    : juce::AudioProcessorEditor (p.audioProcessor()),
      processor (p),
      themeSettings { p, applicationName, "vexoSteel" },
      lookAndFeel (vexo_ui::themeById (themeSettings.currentThemeId())),
      fontRouting (lookAndFeel),
      tooltips (*this, 600),
      zoomSettings { p, applicationName },
      header (p, applicationName),
      bands (p),
      globals (p.parameterTree()),
      sidechain (p),
      strip (p.edits()),
      contextMenuCatcher ([this] (juce::Point<int> at) { showZoomMenu (at); })
{
    themeSettings.storeThemeId (themeSettings.currentThemeId());

    setLookAndFeel (&lookAndFeel);
    // Its background fills every pixel, so nothing behind it is drawn nor cleared first.
    setOpaque (true);
    addAndMakeVisible (content);
    content.setInterceptsMouseClicks (false, true);
    for (juce::Component* section : { static_cast<juce::Component*> (&header), static_cast<juce::Component*> (&bands),
                                      static_cast<juce::Component*> (&globals), static_cast<juce::Component*> (&sidechain),
                                      static_cast<juce::Component*> (&strip) })
        content.addAndMakeVisible (section);
    addAndMakeVisible (contextMenuCatcher);

    header.helpButton.onClick = [this] { showAboutBox(); };
    bands.onFocusedKnobsRebuilt = [this] { fitKnobValueTexts(); };

    // The sections were built before they had this window's look; give it to them now.
    sendLookAndFeelChange();

    // Read before the size limits apply: they resize the window, which writes its zoom.
    double z = layout::restoredZoom (zoomSettings.stateZoom(), zoomSettings.settingsZoom());
    // A zoom saved on a larger screen opens as large as this one allows.
    if (const auto area = usableScreenArea(); ! area.isEmpty())
        z = std::min (z, layout::largestFittingZoom (area.getWidth(), area.getHeight()));

    // While it is built the editor's constrainer is its own: no host has given it another yet.
    setResizable (true, true);
    const auto smallest = layout::sizeForZoom (layout::minZoom), largest = layout::sizeForZoom (layout::maxZoom);
    setResizeLimits (smallest.w, smallest.h, largest.w, largest.h);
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

    startTimer (displayTickMs);
}

PlateEditor::~PlateEditor()
{
    stopTimer();
    zoomSettings.storeZoom (zoom());
    header.closeAboutBox();
    if (auto* source = keySource.getComponent())
        source->removeKeyListener (this);
    setLookAndFeel (nullptr);
}

void PlateEditor::paint (juce::Graphics& g)
{
    g.fillAll (lookAndFeel.theme().background);
}

void PlateEditor::resized()
{
    content.setBounds (0, 0, layout::width, layout::height);
    content.setTransform (juce::AffineTransform::scale (static_cast<float> (zoom())));
    contextMenuCatcher.setBounds (getLocalBounds());

    header.setBounds (boundsOf (layout::header));
    bands.setBounds (boundsOf (layout::bandSection));
    globals.setBounds (boundsOf (layout::globalPanel));
    sidechain.setBounds (boundsOf (layout::sidechainPanel));
    strip.setBounds (boundsOf (layout::editStrip));
    fitKnobValueTexts();

    if (getWidth() > 0) // not while the window is still being built at no size
        zoomSettings.storeStateZoom (zoom());
}

void PlateEditor::parentHierarchyChanged()
{
    auto* top = getTopLevelComponent();
    if (top == keySource.getComponent())
        return;
    if (auto* old = keySource.getComponent())
        old->removeKeyListener (this);
    keySource = top;
    top->addKeyListener (this);
}

bool PlateEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto command = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    auto& edits = processor.edits();
    if (key == juce::KeyPress ('z', command, 0))
    {
        if (! edits.canUndo())
            return false;
        edits.undo();
        return true;
    }
    if (key == juce::KeyPress ('z', command | shift, 0) || key == juce::KeyPress ('y', command, 0))
    {
        if (! edits.canRedo())
            return false;
        edits.redo();
        return true;
    }
    return false;
}

void PlateEditor::timerCallback()
{
    header.tick();
    bands.tick();
    sidechain.tick();
    if (++ticksSincePoll >= ticksPerPoll)
        poll();
}

void PlateEditor::runTimerOnce()
{
    header.tick();
    bands.tick();
    sidechain.tick();
    poll();
}

void PlateEditor::poll()
{
    ticksSincePoll = 0;
    tooltips.follow();
    bands.refresh();
    header.refresh();
    sidechain.refresh();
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
    const auto area = usableScreenArea();
    for (size_t i = 0; i < layout::menuZooms.size(); ++i)
    {
        const double z = layout::menuZooms[i];
        const bool fits = area.isEmpty() || layout::zoomFits (z, area.getWidth(), area.getHeight());
        menu.addItem (zoomItemBase + static_cast<int> (i), juce::String (layout::zoomPercent (z)) + "%", fits,
                      std::abs (z - zoom()) < 0.01);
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
    lookAndFeel.setTheme (vexo_ui::themeById (themeSettings.currentThemeId()));
    // Fonts already resolved hold the old family; look them up again through the new theme.
    vexo_ui::ScopedFontRouting::forgetCachedTypefaces();
    vexo_ui::ScopedFontRouting::refreshLabelFonts (*this);
    sendLookAndFeelChange();
    fitKnobValueTexts(); // another skin, another font
    repaint();
}

void PlateEditor::fitKnobValueTexts()
{
    // Each row reads alike: one value text size a row.
    std::vector<Knob*> global, focused;
    for (auto& knob : globals.knobs)
        global.push_back (knob.get());
    for (auto& knob : bands.focusKnobs)
        focused.push_back (knob.get());
    fitValueTexts (global);
    fitValueTexts (focused);
}

} // namespace quelvane
