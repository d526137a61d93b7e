// The window's layer sits above the processor's, so the factory that joins them lives here, above both.
#include "plate_editor.h"
#include "quelvane_processor.h"

namespace quelvane
{

juce::AudioProcessorEditor* QuelvaneProcessor::createEditor()
{
    return new PlateEditor (*this);
}

} // namespace quelvane

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new quelvane::QuelvaneProcessor();
}
