#pragma once

// Helpers of the preset tests: a root chain with hand-made preset-covered generators (a tree node
// in SG_LIST and its copy in MASTER_SG_LIST), the engine's posts, and file helpers.

#include "engine/chain/Engine_FX_Chain.h"
#include "modulation/SG.h"
#include "messages/COMMAND_POST.h"
#include "files/DataFolders.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace preset_test
{
struct Segment
{
    float x1, y1, xc, yc, x2, y2;
};

/// A new shape of the given segments (values on the stored grids: x on 1/64, y on 1e-5).
inline KALB_SHAPE_Store* make_shape (std::initializer_list<Segment> segments, float start = 0.0f, float speed = 1.0f)
{
    auto* shape = new KALB_SHAPE_Store();
    for (const auto& s : segments)
        shape->push_segment (new KALB_SHAPE_SEGMENT_Store (s.x1, s.y1, s.xc, s.yc, s.x2, s.y2));
    shape->start = start;
    shape->speed = speed;
    return shape;
}

/// One preset-covered generator: the tree node and its master-list entry.
struct Knob
{
    SG* node = nullptr;  ///< in the root's SG_LIST (owned by the chain)
    SG* entry = nullptr; ///< in the root's MASTER_SG_LIST (owned by the chain)
};

/// A root chain without slots, template or evaluators.
class Tree
{
public:
    Tree() : root (0, 0, -1, nullptr, nullptr, nullptr)
    {
        std::strcpy (root.device_name, "VEXO Ostrel 15");
    }

    /// Adds a generator at (0, level, 0, generator) with this preset index, mode and lock group, shown
    /// as kind 5 so that its drawn shapes are read back, and its master entry (a copy).
    Knob add (int level, int generator, int presetIndex, int mode = 0, int lockGroup = -1)
    {
        auto* node = new SG();
        auto* d = node->data;
        d->ID_RK = 0;
        d->ID_LV = level;
        d->ID_FX = 0;
        d->ID_SG = generator;
        d->SG_MODE = mode;
        d->SG_IS_CONNECTED_TO_MASTER = true;
        d->SG_GUI_SHOWS_AS = 5;
        d->SG_VPG[KALB_VPG_PRESET] = presetIndex;
        d->SG_VPG[KALB_VPG_LOCK] = lockGroup;
        root.SG_LIST->push_back (node);
        auto* entry = new SG (node);
        entry->data->SG_IS_MASTER = true;
        root.MASTER_SG_LIST->push_back (entry);
        return { node, entry };
    }

    /// Takes the chain's posts and returns their codes; checks their ids are all -1.
    std::vector<int> take_posts()
    {
        std::vector<COMMAND_POST*> posts;
        root.fill_all_posts (&posts);
        std::vector<int> codes;
        for (auto* post : posts)
        {
            codes.push_back (post->code);
            ids_all_unset = ids_all_unset && post->id0 == -1 && post->id1 == -1 && post->id2 == -1 && post->id3 == -1;
            COMMAND_POST_free (&post);
        }
        return codes;
    }

    Engine_FX_Chain root;
    bool ids_all_unset = true; ///< every post taken so far had the ids -1
};

/// The Presets folder of the current home, ending with the separator.
inline juce::String presets_folder()
{
    juce::String path, unused;
    _get_path_VEXO_CURRENT_PLUGIN_Presets (path, unused);
    return path;
}

/// The Preferences folder of the current home, ending with the separator.
inline juce::String preferences_folder()
{
    juce::String path;
    _get_path_VEXO_CURRENT_PLUGIN_Preferences (path);
    return path;
}

/// The bytes of a file, or an empty text.
inline std::string file_bytes (const juce::File& file)
{
    juce::MemoryBlock block;
    if (! file.loadFileAsData (block))
        return {};
    if (block.getSize() == 0)
        return {};
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

/// Writes exact bytes into a file (replacing it).
inline void write_bytes (const juce::File& file, const std::string& bytes)
{
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    juce::FileOutputStream out (file);
    out.write (bytes.data(), bytes.size());
}

/// Saves the tree through a 512-byte path buffer; returns what the buffer holds afterwards.
inline std::string save (Engine_FX_Chain& root, const juce::String& path, bool firstFlag = true,
                         const char* folder = nullptr, bool favourite = false)
{
    char buffer[512] = {};
    path.copyToUTF8 (buffer, sizeof (buffer));
    root.Save_VEXO_Preset (buffer, firstFlag, folder, favourite);
    return buffer;
}

/// The binary XML of an element.
inline juce::MemoryBlock binary_of (const juce::XmlElement& element)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (element, block);
    return block;
}

/// A ZIP archive of one entry with the given content (compression level 0 stores it).
inline juce::MemoryBlock zip_of (const juce::String& entryName, const juce::MemoryBlock& content, int level = 9)
{
    juce::MemoryOutputStream out;
    juce::ZipFile::Builder builder;
    builder.addEntry (new juce::MemoryInputStream (content, true), level, entryName, juce::Time::getCurrentTime());
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}
} // namespace preset_test
