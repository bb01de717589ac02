#pragma once

// Payload records that the chain's knob and shape-editor feeds hand to the editor inside command
// records. The receiver owns them and frees them with the record (COMMAND_POST_free): plain
// records, so a delete of the record type frees everything.

#include "modulation/PayloadPool.h"
#include "modulation/SG_Processor.h"

#include <cstddef>
#include <cstdint>

/// The animation state of a master knob (payload2 of code kPostKnobUpdate): the source node's display feed
/// as the front panel draws it. Made zero-filled, then filled by the knob feed.
struct KALB_KNOB_ANIMATION
{
    float positions[2] = {};  ///< input positions of display feed entries 0 and 1
    float values[2] = {};     ///< values of entries 0 and 1
    float strengths[2] = {};  ///< strengths of entries 0 and 1 (0 while the host is stopped)
    int32_t next_index = 0;   ///< the entry (0 or 1) the evaluator writes next
    bool feed_flag = false;   ///< the display feed's first flag
    bool playing = false;     ///< the transport's playing flag (false without a position)
    int32_t spare = 0;        ///< always 0

    /// Records come from a fixed store made at start-up (the knob feed makes them on the audio
    /// thread); any delete gives them back.
    static void* operator new (std::size_t size);
    static void operator delete (void* p) noexcept;
    /// Animation records handed out from the heap because the store was empty.
    static int64_t get_heap_fallback_count();
    /// Builds the store; the processor's constructor calls it, off the audio thread.
    static void prepare_pool();
};

/// The shape editor's view of the shown node (payload of code kPostLiveState): a copy of the chain's editor
/// update record, then three shape values and whether the node holds a pending shape.
struct SG_EDITOR_PROPERTY_SNAPSHOT
{
    SG_EDITOR_SGC_FOR_GUI_UPDATE record;  ///< every field of the chain's editor update record
    float shape_values[3] = {};           ///< 0, 0, 0 with a pending shape, else 0, 0, 1
    bool has_shape = false;               ///< the node holds a pending shape

    /// Made on the audio thread: from the payload stores there.
    KALB_PAYLOAD_POOLED_NEW
};
