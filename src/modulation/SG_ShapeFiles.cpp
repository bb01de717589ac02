// Shape files: one shape in JUCE's binary XML form, root "OneShape" with one child "Shape".
#include "modulation/SG.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <limits>

namespace
{
// Buffer of the shape file writer.
constexpr size_t kWriteBufferBytes = 32768;
} // namespace

void SG::Save_Shape_to_Path (juce::String& path, int index)
{
    if (index < 0 || static_cast<size_t> (index) >= SG_LFO_SHAPE.size())
        return;
    if (! juce::File::isAbsolutePath (path))
        return;
    juce::XmlElement root (juce::translate ("OneShape"));
    fill_XML_LFO_SHAPE (&root, index, juce::translate ("Shape"));

    const juce::File file (path);
    file.deleteFile();
    juce::FileOutputStream out (file, kWriteBufferBytes);
    if (out.failedToOpen())
        return;
    juce::MemoryBlock binary;
    juce::AudioProcessor::copyXmlToBinary (root, binary);
    out.write (binary.getData(), binary.getSize());
    out.flush();
}

KALB_SHAPE_Store* SG::Load_Current_Shape_from_Path (juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return nullptr;
    const juce::File file (path);
    if (! file.existsAsFile() || file.getSize() > std::numeric_limits<int>::max())
        return nullptr;
    juce::MemoryBlock binary;
    if (! file.loadFileAsData (binary) || binary.getSize() > static_cast<size_t> (std::numeric_limits<int>::max()))
        return nullptr;
    const auto root = juce::AudioProcessor::getXmlFromBinary (binary.getData(), static_cast<int> (binary.getSize()));
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (juce::translate ("OneShape")))
        return nullptr;
    return load_XML_LFO_SHAPE (root->getFirstChildElement());
}

KALB_SHAPE_Store* SG::Load_Current_Shape_from_Clipboard (const juce::File& shapesFolder)
{
    juce::String path = shapesFolder.getChildFile ("Clipboard.xml").getFullPathName();
    return Load_Current_Shape_from_Path (path);
}
