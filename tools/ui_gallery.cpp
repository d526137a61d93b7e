/*
 * Builds one theme's sample page of widgets for offline drawing. The page sets a look-and-feel
 * made from the theme on itself, and each knob style and each font family gets its own copy of the
 * theme with one field changed. A flat menu preview stands in for a pop-up menu, and each of its
 * rows draws itself through the look-and-feel's menu calls. The preset bar runs on its own
 * processor and preset store, rooted in a uniquely named temporary folder that gets two user
 * presets at construction and is removed with the page. resized places everything at fixed
 * coordinates inside the page's fixed width and height.
 */
#include "ui_gallery.h"

namespace quelvane::tools
{

namespace
{
    // Five values per style, so the four styles give twenty knobs, stored style by style: knob
    // index style * 5 + v, as resized reads them.
    constexpr float knobValues[] { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };
    // Indexed by knob style number, 0 to 3, the same value each copy of the theme gets in
    // knobStyle.
    const char* const styleNames[] { "ARC", "CREAM", "SEGMENTED", "BRASS" };
    // Parallel to familyNames. The key goes into the theme's fontFamily and also becomes the
    // label's name; the display name starts the label's text.
    const char* const familyKeys[] { "HankenGrotesk", "JosefinSans", "Orbitron", "Bitter", "ChakraPetch", "EBGaramond" };
    const char* const familyNames[] { "Hanken Grotesk", "Josefin Sans", "Orbitron", "Bitter", "Chakra Petch", "EB Garamond" };
    // Written into the temporary store at construction, so the preset bar has user presets beside
    // its factory names.
    const char* const savedPresetNames[] { "Snare Room", "Vocal Sheen" };
} // namespace

// A pop-up menu as the look-and-feel draws one, laid flat on the page: a real menu is a window of
// its own and cannot be drawn into an image. One child per item, a greyed item disabled, so the
// contrast audit exempts it as it does a real menu's.
class UiGallery::MenuPreview : public juce::Component
{
public:
    MenuPreview()
    {
        // Fields in order: text, separator, active, highlighted, ticked, subMenu. "Rename..." is
        // the one inactive item, and the empty item is the separator.
        const Item items[] {
            { "Save", false, true, false, false, false },
            { "Save As...", false, true, true, false, false },
            { "Rename...", false, false, false, false, false },
            { "", true, true, false, false, false },
            { "Skin", false, true, false, false, true },
            { "100%", false, true, false, true, false },
        };
        for (const auto& item : items)
        {
            auto& row = rows.emplace_back (std::make_unique<Row> (item));
            row->setEnabled (item.active);
            addAndMakeVisible (*row);
        }
    }

    void paint (juce::Graphics& g) override { getLookAndFeel().drawPopupMenuBackground (g, getWidth(), getHeight()); }

    void resized() override
    {
        // Rows stack from 4 px down, 8 px per separator and 24 px per item. The six rows end at 4
        // + 5 * 24 + 8 = 132, inside the 150 px that resized gives the preview.
        int y = 4;
        for (auto& row : rows)
        {
            const int h = row->item.separator ? 8 : 24;
            row->setBounds (0, y, getWidth(), h);
            y += h;
        }
    }

private:
    struct Item
    {
        const char* text;
        bool separator, active, highlighted, ticked, subMenu;
    };

    struct Row : juce::Component
    {
        explicit Row (const Item& i) : item (i) {}

        void paint (juce::Graphics& g) override
        {
            // Each row draws itself as one item at its own bounds; no shortcut text, icon or
            // colour is passed.
            getLookAndFeel().drawPopupMenuItem (g, getLocalBounds(), item.separator, item.active, item.highlighted,
                                                item.ticked, item.subMenu, item.text, {}, nullptr, nullptr);
        }

        const Item item;
    };

    std::vector<std::unique_ptr<Row>> rows;
};

// The Uuid in the name keeps each page's folder apart from every other page's, even when several
// pages exist at once.
UiGallery::TemporaryFolder::TemporaryFolder()
    : path (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quelvane-gallery-presets-" + juce::Uuid().toString()))
{
}

// presetFolder is declared before the processor, the store and the bar, so it is destroyed after
// them; the folder is removed only once nothing uses it.
UiGallery::TemporaryFolder::~TemporaryFolder()
{
    path.deleteRecursively();
}

UiGallery::UiGallery (const vexo_ui::ThemeDescriptor& theme) : lookAndFeel (theme)
{
    // Set on the page, so children without a look of their own inherit it; the knobs get their
    // style's look below.
    setLookAndFeel (&lookAndFeel);
    setOpaque (true);

    title.setText (theme.name + "  (" + theme.id + ")", juce::dontSendNotification);
    title.setFont (lookAndFeel.themeFont (20.0f, true));
    title.setColour (juce::Label::textColourId, theme.backgroundText);
    addAndMakeVisible (title);

    for (int style = 0; style < 4; ++style)
    {
        auto look = theme;
        look.knobStyle = style;
        knobLooks.push_back (std::make_unique<vexo_ui::VexoLookAndFeel> (look));

        auto caption = std::make_unique<juce::Label> (juce::String(), styleNames[style]);
        caption->setFont (lookAndFeel.themeFont (12.0f, true));
        caption->setColour (juce::Label::textColourId, theme.textStrong); // on the panel
        addAndMakeVisible (*caption);
        captions.push_back (std::move (caption));

        for (const float value : knobValues)
        {
            auto knob = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
            knob->setRange (0.0, 1.0);
            knob->setValue (value, juce::dontSendNotification);
            knob->setLookAndFeel (knobLooks.back().get());
            addAndMakeVisible (*knob);
            knobs.push_back (std::move (knob));
        }
    }

    toggleOn.setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (toggleOn);
    addAndMakeVisible (toggleOff);

    combo.addItem ("Factory: Water Bowl", 1);
    combo.addItem ("Factory: Haunted Foundry", 2);
    combo.setSelectedId (1, juce::dontSendNotification);
    addAndMakeVisible (combo);

    menu = std::make_unique<MenuPreview>();
    addAndMakeVisible (*menu);

    processor = std::make_unique<QuelvaneProcessor>();
    // The store reads and writes the temporary folder only.
    presetStore = std::make_unique<vexo_ui::PresetStore> (*processor, "Quelvane", presetFolder.path);
    for (const auto* name : savedPresetNames)
        presetStore->saveUserPreset (name, true);
    vexo_ui::PresetBar::Config presetConfig;
    presetConfig.factoryNames = { "Alloy Stack", "Brass Parlor", "Water Bowl" };
    presetBar = std::make_unique<vexo_ui::PresetBar> (*presetStore, std::move (presetConfig));
    presetBar->selectFactory (1);
    addAndMakeVisible (*presetBar);

    for (int f = 0; f < 6; ++f)
    {
        auto look = theme;
        look.fontFamily = familyKeys[f];
        fontLooks.push_back (std::make_unique<vexo_ui::VexoLookAndFeel> (look));
        auto label = std::make_unique<juce::Label> (familyKeys[f], juce::String (familyNames[f]) + "  Plate 0.35 s  1.5 kHz");
        label->setFont (fontLooks.back()->themeFont (18.0f));
        label->setColour (juce::Label::textColourId, theme.backgroundText);
        addAndMakeVisible (*label);
        fontLabels.push_back (std::move (label));
    }
    sendLookAndFeelChange(); // the children above were built before they had this parent
}

UiGallery::~UiGallery()
{
    // Detaches the knobs and the page from their look-and-feels in the destructor body. The page's
    // own lookAndFeel member is destroyed before the Component base, so without this reset the
    // base would still point at it.
    for (auto& knob : knobs)
        knob->setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

void UiGallery::paint (juce::Graphics& g)
{
    const auto& theme = vexo_ui::themeFor (*this);
    g.fillAll (theme.background);
    g.setColour (theme.header);
    // The header band across the top is 44 px tall, behind the title at y 8 to 36.
    g.fillRect (0, 0, getWidth(), 44);
    // The knobs sit on a surface panel, as in the editor; toggles and the combo box too.
    g.setColour (theme.surface);
    // The panel spans x 12 to 452 and y 56 to 396, enclosing the knob grid, which ends at x 438
    // and y 374.
    g.fillRoundedRectangle (juce::Rectangle<int> (12, 56, 440, 340).toFloat(), 6.0f);
    g.setColour (theme.outline);
    g.drawRoundedRectangle (juce::Rectangle<int> (12, 56, 440, 340).toFloat().reduced (0.5f), 6.0f, 1.0f);
}

void UiGallery::resized()
{
    title.setBounds (12, 8, getWidth() - 24, 28);
    for (int style = 0; style < 4; ++style)
    {
        // Rows are 82 px apart for 64 px knobs, and the caption sits 28 px down in its row.
        const int y = 64 + style * 82;
        captions[static_cast<size_t> (style)]->setBounds (20, y + 28, 90, 20);
        for (int v = 0; v < 5; ++v)
            knobs[static_cast<size_t> (style * 5 + v)]->setBounds (110 + v * 66, y, 64, 64);
    }
    toggleOn.setBounds (470, 64, 120, 24);
    toggleOff.setBounds (600, 64, 120, 24);
    combo.setBounds (470, 104, 250, 26);
    menu->setBounds (470, 146, 200, 150);
    presetBar->setBounds (470, 312, 270, 28);
    for (int f = 0; f < 6; ++f)
        fontLabels[static_cast<size_t> (f)]->setBounds (12, 408 + f * 34, getWidth() - 24, 30);
}

} // namespace quelvane::tools
