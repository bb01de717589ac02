#pragma once

#include "messages/COMMAND_CODES.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/// Frees a record's payload; set beside the payload by whoever attaches it (null: not owned).
using COMMAND_POST_deleter = void (*) (void* payload);

/// One command record between engine and editor. Taken from the command pool by a poster (or made
/// with new), carried through a ring and freed by the receiver with `COMMAND_POST_free`, together
/// with the payloads it owns (those attached with a deleter); a pool record goes back to the pool.
struct COMMAND_POST
{
    static constexpr int kTextCapacity = 128; ///< bytes of the record's own text, terminator included

    bool sender = false;            ///< true for editor-side senders
    int32_t code = 0;               ///< 502..567 to the editor, 1002..1068 to the engine (COMMAND_CODES.h)
    bool pending = true;            ///< cleared by whoever executes the record
    int32_t id0 = 0, id1 = 0, id2 = 0, id3 = 0; ///< rack, level, effect index, generator index of the target
    float f0 = 0, f1 = 0, f2 = 0, f3 = 0;
    int32_t i0 = 0, i1 = 0, i2 = 0, i3 = 0;
    void* payload = nullptr;        ///< owned when payload_free is set (see COMMAND_POST_attach)
    char* text = nullptr;           ///< owned; allocated with new[], or pointing at text_storage
    void* payload2 = nullptr;       ///< owned when payload2_free is set
    COMMAND_POST_deleter payload_free = nullptr;  ///< frees `payload` with the record; null: not owned
    COMMAND_POST_deleter payload2_free = nullptr; ///< frees `payload2` with the record; null: not owned
    char text_storage[kTextCapacity] = {}; ///< a text copied in by the poster (never freed on its own)
};

/// `delete` of a payload made with `new T`.
template <typename T>
void COMMAND_POST_delete (void* payload)
{
    delete static_cast<T*> (payload);
}

/// `delete[]` of a payload made with `new T[n]`.
template <typename T>
void COMMAND_POST_delete_array (void* payload)
{
    delete[] static_cast<T*> (payload);
}

/// A payload on its way into a record: the pointer and what frees it with the record (null: the
/// record only points at it). A receiver that keeps a payload nulls the record's `payload`.
struct COMMAND_PAYLOAD
{
    void* pointer = nullptr;
    COMMAND_POST_deleter deleter = nullptr;

    COMMAND_PAYLOAD() = default;
    COMMAND_PAYLOAD (std::nullptr_t) {}
    COMMAND_PAYLOAD (void* p, COMMAND_POST_deleter d) : pointer (p), deleter (d) {}
};

/// A payload made with `new T` that the record owns (null stays null).
template <typename T>
COMMAND_PAYLOAD COMMAND_POST_owned (T* payload)
{
    return { payload, payload != nullptr ? &COMMAND_POST_delete<T> : nullptr };
}

/// A payload made with `new T[n]` that the record owns.
template <typename T>
COMMAND_PAYLOAD COMMAND_POST_owned_array (T* payload)
{
    return { payload, payload != nullptr ? &COMMAND_POST_delete_array<T> : nullptr };
}

/// A payload the record only points at: whoever posts it keeps it alive and frees it.
inline COMMAND_PAYLOAD COMMAND_POST_borrowed (void* payload)
{
    return { payload, nullptr };
}

/// Sets the record's payload and its deleter.
inline void COMMAND_POST_attach (COMMAND_POST& record, COMMAND_PAYLOAD payload)
{
    record.payload = payload.pointer;
    record.payload_free = payload.deleter;
}

/// Sets the record's second payload and its deleter.
inline void COMMAND_POST_attach2 (COMMAND_POST& record, COMMAND_PAYLOAD payload)
{
    record.payload2 = payload.pointer;
    record.payload2_free = payload.deleter;
}

/// A record from the command pool with every field at its default (see KALB_COMMAND_POOL).
COMMAND_POST* COMMAND_POST_new();

/// Sets every field of `record` to its default value.
void COMMAND_POST_reset (COMMAND_POST& record);

/// Frees the record's text (unless it is the record's own storage) and sets `text` to null.
void COMMAND_POST_free_text (COMMAND_POST& record);

/// Replaces the record's text with a copy of `source` in the record's own storage, cut on a whole
/// UTF-8 character to kTextCapacity - 1 bytes; a null source leaves no text. Allocates nothing.
void COMMAND_POST_set_text (COMMAND_POST& record, const char* source);

/// Frees `*slot` with the payloads it owns and its text and sets `*slot` to null; accepts null.
void COMMAND_POST_free (COMMAND_POST** slot);

/// Copies `source` into a new zero-terminated text of at most `capacity` bytes (terminator
/// included), cut on a whole UTF-8 character. Returns null for a null source.
char* COMMAND_POST_copy_text (const char* source, int capacity);

/// True for the codes of either direction (502..1068), the only ones a queue passes on.
inline bool COMMAND_POST_is_known_code (int32_t code)
{
    return code >= kPostFirstCode && code <= kCommandLastCode;
}

/// The outgoing queue of a component that posts commands.
class POST_COMMAND
{
public:
    POST_COMMAND();
    ~POST_COMMAND();
    POST_COMMAND (const POST_COMMAND&) = delete;
    POST_COMMAND& operator= (const POST_COMMAND&) = delete;

    /// Appends a new pending record; the merge argument is accepted and never used.
    void ___POST (bool sender, int code, bool merge, int id0, int id1, int id2, int id3, float f0, float f1,
                  float f2, int i0, int i1, int i2, COMMAND_PAYLOAD payload, char* text);

    /// As ___POST, with the text copied into the record's own storage (see COMMAND_POST_set_text):
    /// the audio thread's way of posting a text, as it allocates nothing.
    void ___POST_COPY_TEXT (bool sender, int code, int id0, int id1, int id2, int id3, float f0, float f1,
                            float f2, int i0, int i1, int i2, COMMAND_PAYLOAD payload, const char* text);

    /// As ___POST with all fields; with `merge` set, overwrites the values and text of the first
    /// pending record with the same code and ids instead of appending (its payloads stay; the new
    /// payloads are freed, not kept).
    void ___POST_4VALUE (bool sender, int code, bool merge, int id0, int id1, int id2, int id3, float f0,
                         float f1, float f2, float f3, int i0, int i1, int i2, int i3,
                         COMMAND_PAYLOAD payload, char* text, COMMAND_PAYLOAD payload2);

    /// Moves every record with a known code to `out` in queue order and empties the queue; a record
    /// with another code is freed.
    void fill_all_posts (std::vector<COMMAND_POST*>* out);

    /// Number of records waiting in the queue.
    int get_post_count() const { return (int) queue->size(); }

    /// Queue room reserved at construction; more records than this in one pump grow the queue.
    static constexpr int kReservedPosts = 1024;

protected:
    /// Reserves room for `count` records, for a component that may post more in one pump.
    void reserve_posts (int count) { queue->reserve ((std::size_t) count); }

private:
    COMMAND_POST* append_record (bool sender, int code, int id0, int id1, int id2, int id3, float f0, float f1,
                                 float f2, int i0, int i1, int i2, COMMAND_PAYLOAD payload);

    std::vector<COMMAND_POST*>* queue;
};
