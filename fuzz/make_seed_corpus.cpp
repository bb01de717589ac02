// Writes the seed corpora of the fuzz targets: valid inputs and their truncated, bit-flipped and
// oversized variants. Usage: fuzz_seed_corpus <corpus folder>; writes preset_text/ and state/.

#include "FuzzSupport.h"

#include "engine/chain/PresetText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>

namespace
{
void write (const juce::File& folder, const char* name, const void* data, size_t size)
{
    folder.createDirectory();
    const auto file = folder.getChildFile (name);
    // The old file goes first because juce::FileOutputStream opens an existing file at its end, so
    // a second run would append to the seed left by the first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    out.write (data, size);
}

// Writes the UTF-8 bytes without a terminating zero, which getNumBytesAsUTF8 does not count.
void write (const juce::File& folder, const char* name, const juce::String& text)
{
    write (folder, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::MemoryBlock binary_of (const juce::XmlElement& e)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (e, block);
    return block;
}

// Packs the content as a single entry; level 0 stores it uncompressed, level 9 compresses hardest.
juce::MemoryBlock zip_of (const juce::MemoryBlock& content, int level)
{
    juce::MemoryOutputStream out;
    juce::ZipFile::Builder builder;
    // The fixed time (month 0 is January) keeps the clock out of the archive, so equal content
    // gives equal bytes on every run. The builder owns the stream and reads it in writeToStream.
    builder.addEntry (new juce::MemoryInputStream (content, true), level, "Seed.xml", juce::Time (2020, 0, 1, 0, 0));
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

// Frames any archive by hand, so that main can wrap content that is not a preset. The Base64
// starts after a header of 22 characters.
juce::String text_of_zip (const juce::MemoryBlock& zip)
{
    return "VEXO Ostrel 15_PRESET:" + juce::Base64::toBase64 (zip.getData(), zip.getSize()) + ":ENDSeed(A00)";
}

/// Flips one bit in every 97th byte from `from` on.
juce::MemoryBlock flipped (juce::MemoryBlock bytes, size_t from)
{
    auto* p = static_cast<char*> (bytes.getData());
    // The bit number i % 7 stays within 0 to 6, so the top bit is never touched and ASCII text
    // stays ASCII. From 30, byte 30 gets bit 2 flipped and byte 127 gets bit 1.
    for (size_t i = from; i < bytes.getSize(); i += 97)
        p[i] = (char) (p[i] ^ (1 << (i % 7)));
    return bytes;
}

// A from of -1, which indexOf returns when it finds nothing, becomes the largest size_t and leaves
// the bytes unchanged.
juce::MemoryBlock flipped (const juce::String& text, int from)
{
    return flipped (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), (size_t) from);
}

void write (const juce::File& folder, const char* name, const juce::MemoryBlock& block)
{
    write (folder, name, block.getData(), block.getSize());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 1;
    }
    // Comes before the tree is built, just as the fuzz targets call it before their first input.
    ostrel_fuzz::use_private_home();
    const auto corpus = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto texts = corpus.getChildFile ("preset_text");
    const auto states = corpus.getChildFile ("state");

    // A preset of the fuzz tree with a few drawn shapes.
    ostrel_fuzz::FuzzTree tree;
    // Needs at least six entries in SG_LIST. Position and channel differ from node to node (0.0 to
    // 0.5 and 1 to 6), so the seed holds varied values.
    for (int i = 0; i < 6; ++i)
    {
        auto* node = (*tree.root.SG_LIST)[(size_t) i];
        node->data->SG_GUI_POS_CURRENT_IN = 0.1f * (float) i;
        node->data->METAFLOAT = 0.5f;
        node->data->METAINT = 3;
        node->data->SG_MIDIMAP_CH = 1 + i;
        auto* shape = new KALB_SHAPE_Store();
        shape->push_segment (new KALB_SHAPE_SEGMENT_Store (0.0f, 0.0f, 0.25f, 0.75f, 0.5f, 1.0f));
        // Starts at 0.5, 1.0, the pair that ends the first segment, so the two join without a gap.
        shape->push_segment (new KALB_SHAPE_SEGMENT_Store (0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 0.0f));
        node->SG_LFO_SHAPE.push_back (shape);
    }
    juce::XmlElement preset ("PRESET");
    tree.root.fill_XML_KALB_PRESET (&preset, 0, false);
    const auto binary = binary_of (preset);
    const auto valid = PresetText_build ("VEXO Ostrel 15", binary, "Seed.xml", "Pack: One/Seed", true, true);

    write (texts, "valid_preset.txt", valid);
    write (texts, "truncated_half.txt", valid.substring (0, valid.length() / 2));
    write (texts, "truncated_before_end.txt", valid.upToLastOccurrenceOf (":END", false, false));
    write (texts, "bit_flipped_archive.txt", flipped (valid, 30));
    // The first byte hit is the colon of the end marker itself, while everything before it stays
    // intact.
    write (texts, "bit_flipped_tail.txt", flipped (valid, valid.indexOf (":END")));
    write (texts, "no_marker.txt", juce::String ("ENDENDENDEND"));
    write (texts, "empty_archive.txt", juce::String ("VEXO Ostrel 15_PRESET::ENDINIT(A00)"));
    write (texts, "stored_entry.txt", text_of_zip (zip_of (binary, 0)));
    // One byte over the limit. The block is all zeros, so it deflates to very little and the seed
    // stays small although its entry is too large.
    write (texts, "oversized_entry.txt", text_of_zip (zip_of (juce::MemoryBlock ((size_t) kPresetTextMaxEntryBytes + 1, true), 9)));
    // The length 9 leaves out the terminating zero; the entry is XML as plain text, without the
    // binary header that binary_of writes.
    write (texts, "plain_xml_entry.txt", text_of_zip (zip_of (juce::MemoryBlock ("<PRESET/>", 9), 9)));
    juce::XmlElement foreign ("STATE");
    write (texts, "foreign_root.txt", text_of_zip (zip_of (binary_of (foreign), 9)));

    // Host states: the preset with the host-state attributes.
    juce::XmlElement state ("PRESET");
    // Set only after the preset texts were built, so these values can appear in the state seeds
    // alone.
    tree.root.preset_name = "Warm Pad";
    tree.root.preset_modified = true;
    tree.root.fill_XML_KALB_PRESET (&state, 700, true);
    const auto stateBinary = binary_of (state);
    write (states, "valid_state.bin", stateBinary.getData(), stateBinary.getSize());
    // The length in the header still counts the whole XML, so it promises more bytes than the file
    // holds.
    write (states, "truncated_state.bin", stateBinary.getData(), stateBinary.getSize() / 2);
    // Byte 13 lies past the 8 header bytes (marker and length), so the flips damage only the XML
    // that follows.
    write (states, "bit_flipped_state.bin", flipped (stateBinary, 13));
    // The four bytes after the marker are a little-endian length of 2147483647, far more than the
    // text behind them. The write below drops the literal's terminating zero.
    const char oversized[] = "VC2!\xff\xff\xff\x7f<PRESET><Preset_Data LP=\"x\"/></PRESET>";
    write (states, "oversized_length.bin", oversized, sizeof (oversized) - 1);
    const auto foreignState = binary_of (foreign);
    write (states, "foreign_root.bin", foreignState.getData(), foreignState.getSize());
    return 0;
}
