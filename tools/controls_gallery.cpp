/*
 * Builds a fixed picture of the editor's controls in one theme. It drives the given processor's
 * parameters to chosen values and builds each control on the processor's parameter tree. It then
 * sends hand-made mouse events to put two dividers into hover and drag states, and places
 * everything at fixed pixel positions. The constructor leaves those parameter values changed on
 * the caller's processor. The destructor ends the fake drag before detaching the look and feel.
 */
#include "controls_gallery.h"

#include "frequency_text.h"
#include "parameter_catalogue.h"

namespace quelvane::tools
{

ControlsGallery::ControlsGallery (const vexo_ui::ThemeDescriptor& theme, QuelvaneProcessor& processor)
    : lookAndFeel (theme)
{
    setLookAndFeel (&lookAndFeel);
    setOpaque (true);

    // The processor's parameters are shared by the three knobs of one parameter, so each state is a
    // parameter of its own: low, middle and high.
    struct KnobShown
    {
        ParameterHandle parameter;
        float normalised;
        bool compact;
    };
    const KnobShown shown[] {
        { param::decay, 0.0f, false },
        { param::mix, 0.5f, false },
        { param::predelay, 1.0f, false },
        { bandParameter (0, BandField::size), 0.0f, true },
        { bandParameter (0, BandField::water), 0.5f, true },
        { bandParameter (0, BandField::level), 1.0f, true },
    };
    int x = 12;
    for (const auto& k : shown)
    {
        const auto& row = k.parameter.row();
        // The value is set before the knob is built on this parameter. Knobs take normalised
        // values directly: 0, 0.5 and 1.
        processor.parameterTree().getParameter (row.id)->setValueNotifyingHost (k.normalised);
        auto knob = std::make_unique<Knob> (processor.parameterTree(), row.id, row.caption, k.compact);
        knob->caption.setColour (juce::Label::textColourId, theme.textStrong);
        addAndMakeVisible (*knob);
        // Regular knobs are 104 by 80 and compact ones 126 by 72, with a 6-pixel gap. x runs 12,
        // 122, 232, 342, 474, 606, so the last knob ends at 732 inside the 760 width.
        knob->setBounds (x, 40, k.compact ? 126 : 104, k.compact ? 72 : 80);
        x += (k.compact ? 126 : 104) + 6;
        knobs.push_back (std::move (knob));
    }

    const float frequencies[] { 250.0f, 1000.0f, 4000.0f };
    for (int i = 0; i < 3; ++i)
    {
        const char* id = param::xover[i].id();
        // Crossovers are given in hertz, so each frequency is converted to the parameter's
        // normalised range first.
        processor.parameterTree().getParameter (id)->setValueNotifyingHost (processor.parameterTree().getParameter (id)->convertTo0to1 (frequencies[i]));
        auto divider = std::make_unique<CrossoverDivider> (processor.parameterTree(), id, "divider",
                                                           crossoverLimitFor (processor.parameterTree(), i));
        // The divider's shown frequency and its label are set directly as well as through the
        // parameter.
        divider->shownFrequency = frequencies[i];
        divider->valueLabel.setText (formatFrequency (frequencies[i]), juce::dontSendNotification);
        addAndMakeVisible (*divider);
        // Places the dividers at x = 150, 260 and 370, under their caption.
        divider->setBounds (150 + 110 * i, 170, 72, 22);
        dividers.push_back (std::move (divider));
    }
    // The second one hovered, the third in the middle of a drag a third of an octave up.
    const auto event = [] (juce::Component& c, juce::Point<float> at, juce::Point<float> downAt) {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier,
                                 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time(), downAt, juce::Time(), 1, true);
    };
    // Enter is sent to the second divider only. The third gets a press and then a drag 24 pixels
    // right of it. Its release comes only in the destructor, so it stays mid-drag while the
    // gallery is drawn.
    dividers[1]->mouseEnter (event (*dividers[1], { 36.0f, 11.0f }, { 36.0f, 11.0f }));
    dividers[2]->mouseDown (event (*dividers[2], { 36.0f, 11.0f }, { 36.0f, 11.0f }));
    dividers[2]->mouseDrag (event (*dividers[2], { 60.0f, 11.0f }, { 36.0f, 11.0f }));

    auto* plates = processor.parameterTree().getParameter (param::plates.id());
    // Two plates, so the selector shows a choice that is not at either end.
    plates->setValueNotifyingHost (plates->convertTo0to1 (2.0f));
    selector = std::make_unique<PlateCountSelector> (processor.parameterTree(), nullptr);
    addAndMakeVisible (*selector);
    selector->setBounds (520, 171, 139, 20);

    const char* captionTexts[] { "KNOBS: MIN / MID / MAX, REGULAR AND COMPACT", "DIVIDERS: IDLE / HOVER / DRAGGED", "PLATES" };
    const juce::Rectangle<int> captionBounds[] { { 12, 12, 500, 18 }, { 150, 144, 330, 18 }, { 520, 144, 200, 18 } };
    for (int i = 0; i < 3; ++i)
    {
        captions[i].setText (captionTexts[i], juce::dontSendNotification);
        captions[i].setFont (lookAndFeel.themeFont (10.5f, true));
        captions[i].setColour (juce::Label::textColourId, theme.textStrong);
        captions[i].setBounds (captionBounds[i]);
        addAndMakeVisible (captions[i]);
    }

    // Children built before they had this parent took the default look: give them this one, as the
    // editor does after building its tree.
    sendLookAndFeelChange();
    for (auto& divider : dividers)
        divider->refreshColours();
    selector->refreshColours();
}

ControlsGallery::~ControlsGallery()
{
    // Releases the drag begun in the constructor, at the same drag and press positions.
    dividers[2]->mouseUp ({ juce::Desktop::getInstance().getMainMouseSource(), { 60.0f, 11.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, dividers[2].get(), dividers[2].get(), juce::Time(), { 36.0f, 11.0f }, juce::Time(), 1, true });
    // Detached in the destructor body, because the lookAndFeel member is destroyed after it while
    // this component still refers to it.
    setLookAndFeel (nullptr);
}

void ControlsGallery::paint (juce::Graphics& g)
{
    const auto& theme = vexo_ui::themeFor (*this);
    g.fillAll (theme.background);
    g.setColour (theme.surface);
    // An inset rounded panel over the background. The outline is inset a further half pixel so its
    // 1-pixel stroke falls on whole pixels.
    g.fillRoundedRectangle (getLocalBounds().reduced (4).toFloat(), 6.0f);
    g.setColour (theme.outline);
    g.drawRoundedRectangle (getLocalBounds().reduced (4).toFloat().reduced (0.5f), 6.0f, 1.0f);
}

} // namespace quelvane::tools
