#pragma once

#include "plate_thumbnail.h"
#include "plate_view.h"
#include "quelvane_processor.h"
#include "vexo_look_and_feel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace quelvane::tools
{

// The plate drawings in one theme, on a real processor: the plate view in every metal, limp and
// stiff, for each band, mid-slosh, mid-orbit, mid-drag and with a long decay (small frames drawn
// from a real view), the view at the editor's size, and the four thumbnails focused, sounding and OFF.
class PlateGallery : public juce::Component
{
public:
    PlateGallery (const vexo_ui::ThemeDescriptor& theme, QuelvaneProcessor& processor);
    ~PlateGallery() override;

    static constexpr int width = 1000;
    static constexpr int height = 972;

    void paint (juce::Graphics&) override;

private:
    struct Frame
    {
        juce::String caption;
        juce::Rectangle<int> bounds;
        juce::Image image;
    };

    vexo_ui::VexoLookAndFeel lookAndFeel;
    std::vector<Frame> frames;
    std::unique_ptr<PlateView> view;
    std::vector<std::unique_ptr<PlateThumbnail>> thumbnails;
};

} // namespace quelvane::tools
