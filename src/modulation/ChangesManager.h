#pragma once

#include <deque>
#include <memory>

// An undo history: an undo list and a redo list of owned entries, newest last. The undo list keeps
// at most kMaxEntries after any addition (the oldest go first); adding a new change empties the
// redo list. Stepping is left to the owner, which moves entries between the lists and its own
// present state with the take/push operations, so a history of (knob, value) pairs and one of whole
// editor shapes share the same code.
template <typename T>
class ChangesManager
{
public:
    // The most entries either list keeps.
    static constexpr int kMaxEntries = 169;

    ChangesManager() = default;
    // Deletes every entry of both lists.
    ~ChangesManager() { Clear(); }
    ChangesManager (const ChangesManager&) = delete;
    ChangesManager& operator= (const ChangesManager&) = delete;

    // Records a new change: empties the redo list, appends entry (taking ownership) and trims the
    // undo list from the oldest. A null entry only empties the redo list.
    void AddPrevValue (T* entry)
    {
        redo.clear();
        if (entry != nullptr)
            push (undo, std::unique_ptr<T> (entry));
    }

    // Deletes every entry of both lists.
    void Clear()
    {
        undo.clear();
        redo.clear();
    }

    // Number of entries to step back to.
    int get_undo_count() const { return static_cast<int> (undo.size()); }
    // Number of entries to step forward to.
    int get_redo_count() const { return static_cast<int> (redo.size()); }

    // The newest undo entry, still owned by the history; null when there is none.
    T* peek_undo() const { return undo.empty() ? nullptr : undo.back().get(); }
    // The newest redo entry, still owned by the history; null when there is none.
    T* peek_redo() const { return redo.empty() ? nullptr : redo.back().get(); }

    // Takes the newest undo entry off the list; the caller owns it. Null when empty.
    std::unique_ptr<T> take_undo() { return take (undo); }
    // Takes the newest redo entry off the list; the caller owns it. Null when empty.
    std::unique_ptr<T> take_redo() { return take (redo); }

    // Appends to the undo list without touching the redo list (a step forward), trimmed from the oldest.
    void push_undo (std::unique_ptr<T> entry) { push (undo, std::move (entry)); }
    // Appends to the redo list (a step back), trimmed from the oldest.
    void push_redo (std::unique_ptr<T> entry) { push (redo, std::move (entry)); }

private:
    std::deque<std::unique_ptr<T>> undo;
    std::deque<std::unique_ptr<T>> redo;

    static void push (std::deque<std::unique_ptr<T>>& list, std::unique_ptr<T> entry)
    {
        if (entry == nullptr)
            return;
        list.push_back (std::move (entry));
        while (static_cast<int> (list.size()) > kMaxEntries)
            list.pop_front();
    }

    static std::unique_ptr<T> take (std::deque<std::unique_ptr<T>>& list)
    {
        if (list.empty())
            return nullptr;
        auto entry = std::move (list.back());
        list.pop_back();
        return entry;
    }
};
