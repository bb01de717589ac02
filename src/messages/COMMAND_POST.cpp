/*
 * Manages the life of command records and the queue that carries them from a poster to whoever
 * drains it. Records come from a pool, are filled and queued by the ___POST methods, and leave
 * through fill_all_posts, whose receiver then owns them. COMMAND_POST_free releases a record's
 * payloads and text before handing it back to the pool. Text lives either in the record's own
 * buffer or in a new[] array, and the freeing code tells the two apart by address.
 */
#include "messages/COMMAND_POST.h"

#include "messages/CommandPool.h"

#include <cstring>

namespace
{
// Bytes of `source` that fit in `capacity` bytes with the terminator, cut on a whole UTF-8 character.
int COMMAND_POST_cut_length (const char* source, int capacity)
{
    int length = 0;
    while (length < capacity - 1 && source[length] != 0)
        ++length;
    // The byte tested is the first one left out. With capacity 4 and "abé" (4 bytes) the count
    // stops at 3 on the second byte of é, steps back to its lead byte at 2, and "ab" remains.
    if (length == capacity - 1 && source[length] != 0)
        // Step back over UTF-8 continuation bytes so no character is split.
        while (length > 0 && (static_cast<unsigned char> (source[length]) & 0xC0) == 0x80)
            --length;
    return length;
}

/// Frees the payloads the record owns (not its text); a payload without a deleter is left alone.
void free_owned_payloads (COMMAND_POST& record)
{
    if (record.payload != nullptr && record.payload_free != nullptr)
        record.payload_free (record.payload);
    if (record.payload2 != nullptr && record.payload2_free != nullptr)
        record.payload2_free (record.payload2);
    // Cleared even when nothing was freed, so a second call does nothing and no pointer outlives
    // its payload.
    record.payload = nullptr;
    record.payload2 = nullptr;
    record.payload_free = nullptr;
    record.payload2_free = nullptr;
}
} // namespace

// Takes the address of the caller's pointer so that it can be nulled, which makes a repeated call
// harmless. The record must not be used through other pointers afterwards, as the pool may hand it
// out again.
void COMMAND_POST_free (COMMAND_POST** slot)
{
    if (slot == nullptr || *slot == nullptr)
        return;

    COMMAND_POST* record = *slot;
    free_owned_payloads (*record);
    COMMAND_POST_free_text (*record);
    KALB_COMMAND_POOL::instance().give_back (record);
    *slot = nullptr;
}

COMMAND_POST* COMMAND_POST_new()
{
    return KALB_COMMAND_POOL::instance().take();
}

// Overwrites the pointers without freeing anything, so payloads and heap text must have been
// released or passed on before.
void COMMAND_POST_reset (COMMAND_POST& record)
{
    record.sender = false;
    record.code = 0;
    record.pending = true;
    record.id0 = record.id1 = record.id2 = record.id3 = 0;
    record.f0 = record.f1 = record.f2 = record.f3 = 0;
    record.i0 = record.i1 = record.i2 = record.i3 = 0;
    record.payload = nullptr;
    record.text = nullptr;
    record.payload2 = nullptr;
    record.payload_free = nullptr;
    record.payload2_free = nullptr;
    record.text_storage[0] = 0;
}

void COMMAND_POST_free_text (COMMAND_POST& record)
{
    // Text in the record's own buffer must not reach delete[]; other text has to come from new[].
    // Null is fine, since delete[] ignores it.
    if (record.text != record.text_storage)
        delete[] record.text;
    record.text = nullptr;
}

// Needs no heap: the text is copied into the record and cut to kTextCapacity bytes, terminator
// included. A null source leaves the record without text. The source must not be the record's
// present text, which is released first.
void COMMAND_POST_set_text (COMMAND_POST& record, const char* source)
{
    COMMAND_POST_free_text (record);
    if (source == nullptr)
        return;
    const int length = COMMAND_POST_cut_length (source, COMMAND_POST::kTextCapacity);
    std::memcpy (record.text_storage, source, (size_t) length);
    record.text_storage[length] = 0;
    record.text = record.text_storage;
}

// The caller owns the result and frees it with delete[], or passes it to a method that takes text
// over. A capacity of 1 yields an empty string, not null.
char* COMMAND_POST_copy_text (const char* source, int capacity)
{
    if (source == nullptr || capacity <= 0)
        return nullptr;

    const int length = COMMAND_POST_cut_length (source, capacity);
    auto* text = new char[(size_t) length + 1];
    std::memcpy (text, source, (size_t) length);
    text[length] = 0;
    return text;
}

POST_COMMAND::POST_COMMAND() : queue (new std::vector<COMMAND_POST*>())
{
    // Up to kReservedPosts records can be queued before push_back has to allocate.
    queue->reserve ((std::size_t) kReservedPosts);
}

POST_COMMAND::~POST_COMMAND()
{
    // Records still queued at the owner's end are freed rather than leaked.
    for (auto*& record : *queue)
        COMMAND_POST_free (&record);
    delete queue;
}

// Takes over `text`, which must be null or come from new[] because freeing the record deletes it.
// The unnamed flag is ignored; merging happens in ___POST_4VALUE only.
void POST_COMMAND::___POST (bool sender, int code, bool, int id0, int id1, int id2, int id3, float f0, float f1,
                            float f2, int i0, int i1, int i2, COMMAND_PAYLOAD payload, char* text)
{
    append_record (sender, code, id0, id1, id2, id3, f0, f1, f2, i0, i1, i2, payload)->text = text;
}

// The caller keeps `text`, so a literal or a temporary buffer will do.
void POST_COMMAND::___POST_COPY_TEXT (bool sender, int code, int id0, int id1, int id2, int id3, float f0, float f1,
                                      float f2, int i0, int i1, int i2, COMMAND_PAYLOAD payload,
                                      const char* text)
{
    COMMAND_POST_set_text (*append_record (sender, code, id0, id1, id2, id3, f0, f1, f2, i0, i1, i2, payload), text);
}

// Leaves f3 and i3 unset by the arguments; ___POST_4VALUE fills them afterwards. The returned
// record already belongs to the queue.
COMMAND_POST* POST_COMMAND::append_record (bool sender, int code, int id0, int id1, int id2, int id3, float f0,
                                           float f1, float f2, int i0, int i1, int i2,
                                           COMMAND_PAYLOAD payload)
{
    auto* record = COMMAND_POST_new();
    record->sender = sender;
    record->code = code;
    record->id0 = id0;
    record->id1 = id1;
    record->id2 = id2;
    record->id3 = id3;
    record->f0 = f0;
    record->f1 = f1;
    record->f2 = f2;
    record->i0 = i0;
    record->i1 = i1;
    record->i2 = i2;
    COMMAND_POST_attach (*record, payload);
    queue->push_back (record);
    return record;
}

// With `merge`, the first pending record with the same code and all four ids takes the new values
// in place, so a run of changes to one target needs one record. It keeps its position in the queue
// and its sender. Without a match a new record is appended.
void POST_COMMAND::___POST_4VALUE (bool sender, int code, bool merge, int id0, int id1, int id2, int id3, float f0,
                                   float f1, float f2, float f3, int i0, int i1, int i2, int i3,
                                   COMMAND_PAYLOAD payload, char* text, COMMAND_PAYLOAD payload2)
{
    if (merge)
    {
        for (auto* record : *queue)
        {
            if (record == nullptr || ! record->pending || record->code != code || record->id0 != id0
                || record->id1 != id1 || record->id2 != id2 || record->id3 != id3)
                continue;

            record->f0 = f0;
            record->f1 = f1;
            record->f2 = f2;
            record->f3 = f3;
            record->i0 = i0;
            record->i1 = i1;
            record->i2 = i2;
            record->i3 = i3;
            // The old text goes even when the new one is null; the record then owns the new
            // pointer.
            COMMAND_POST_free_text (*record);
            record->text = text;

            // The merged record keeps its own payloads; the new ones would otherwise leak.
            COMMAND_POST discarded;
            discarded.code = code;
            COMMAND_POST_attach (discarded, payload);
            COMMAND_POST_attach2 (discarded, payload2);
            free_owned_payloads (discarded);
            return;
        }
    }

    ___POST (sender, code, false, id0, id1, id2, id3, f0, f1, f2, i0, i1, i2, payload, text);
    queue->back()->f3 = f3;
    queue->back()->i3 = i3;
    COMMAND_POST_attach2 (*queue->back(), payload2);
}

// Appends to `out` in posting order and passes ownership along. Records with an unknown code are
// freed here, as no receiver would get them.
void POST_COMMAND::fill_all_posts (std::vector<COMMAND_POST*>* out)
{
    if (queue->empty())
        return;

    for (auto*& record : *queue)
    {
        if (record == nullptr)
            continue;
        if (COMMAND_POST_is_known_code (record->code))
            out->push_back (record);
        else
            COMMAND_POST_free (&record);
    }
    // Drops the pointers only, so the destructor cannot free records that `out` now owns.
    queue->clear();
}
