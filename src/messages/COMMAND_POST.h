#pragma once

#include <cstdint>
#include <vector>

/// One command record between engine and editor. Taken from the command pool by a poster (or made
/// with new), carried through a ring and freed by the receiver with `COMMAND_POST_free`, together
/// with the payload its code owns; a pool record goes back to the pool.
struct COMMAND_POST
{
    static constexpr int kTextCapacity = 128; ///< bytes of the record's own text, terminator included

    bool sender = false;            ///< true for editor-side senders
    int32_t code = 0;               ///< 502..567 engine to editor, 1002..1068 editor to engine
    bool pending = true;            ///< cleared by whoever executes the record
    int32_t id0 = 0, id1 = 0, id2 = 0, id3 = 0; ///< rack, level, effect index, generator index of the target
    float f0 = 0, f1 = 0, f2 = 0, f3 = 0;
    int32_t i0 = 0, i1 = 0, i2 = 0, i3 = 0;
    void* payload = nullptr;        ///< owned or not, by code (see COMMAND_POST_free)
    char* text = nullptr;           ///< owned; allocated with new[], or pointing at text_storage
    void* payload2 = nullptr;       ///< owned only for code 514
    char text_storage[kTextCapacity] = {}; ///< a text copied in by the poster (never freed on its own)
};

/// A record from the command pool with every field at its default (see KALB_COMMAND_POOL).
COMMAND_POST* COMMAND_POST_new();

/// Sets every field of `record` to its default value.
void COMMAND_POST_reset (COMMAND_POST& record);

/// Frees the record's text (unless it is the record's own storage) and sets `text` to null.
void COMMAND_POST_free_text (COMMAND_POST& record);

/// Replaces the record's text with a copy of `source` in the record's own storage, cut on a whole
/// UTF-8 character to kTextCapacity - 1 bytes; a null source leaves no text. Allocates nothing.
void COMMAND_POST_set_text (COMMAND_POST& record, const char* source);

/// Frees `*slot` with the payload its code owns and sets `*slot` to null; accepts null.
void COMMAND_POST_free (COMMAND_POST** slot);

/// Copies `source` into a new zero-terminated text of at most `capacity` bytes (terminator
/// included), cut on a whole UTF-8 character. Returns null for a null source.
char* COMMAND_POST_copy_text (const char* source, int capacity);

/// Engine to editor: an audio export was written to another folder than the export folder asked
/// for (the editor tells the user where it went). No payload, no text.
constexpr int32_t kPostExportFolderFallback = 567;

/// True for the codes of either direction (502..1068), the only ones a queue passes on.
inline bool COMMAND_POST_is_known_code (int32_t code) { return code >= 502 && code <= 1068; }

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
                  float f2, int i0, int i1, int i2, void* payload, char* text);

    /// As ___POST, with the text copied into the record's own storage (see COMMAND_POST_set_text):
    /// the audio thread's way of posting a text, as it allocates nothing.
    void ___POST_COPY_TEXT (bool sender, int code, int id0, int id1, int id2, int id3, float f0, float f1,
                            float f2, int i0, int i1, int i2, void* payload, const char* text);

    /// As ___POST with all fields; with `merge` set, overwrites the values and text of the first
    /// pending record with the same code and ids instead of appending (its payloads stay; the new
    /// payloads are freed, not kept).
    void ___POST_4VALUE (bool sender, int code, bool merge, int id0, int id1, int id2, int id3, float f0,
                         float f1, float f2, float f3, int i0, int i1, int i2, int i3, void* payload,
                         char* text, void* payload2);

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
                                 float f2, int i0, int i1, int i2, void* payload);

    std::vector<COMMAND_POST*>* queue;
};
