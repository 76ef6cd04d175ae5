// The memo's edit history: the changes made to a TextStore, their grouping
// into the steps the undo key takes back, and their undoing and redoing.
//
// Edits join into steps as in Qt's editors, which join them by where their
// characters sit in the document's buffer, a buffer that takes in every
// character added, in order: characters typed join the last change when
// they come right after the characters it added, and a character taken out
// joins a run of such when it was added right before or after them. The
// history numbers the characters it is given in the same way, kept as runs.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "workbench/edit/text_store.h"

namespace memo {

class EditHistory {
public:
    using Pos = TextStore::Pos;

    // What made an edit, which decides what it joins.
    enum class Kind { Other, Typing, Backspace, Delete, InputMethod };
    // Characters numbered in the order they were added to the text, in runs.
    struct Origin {
        Pos length = 0;
        long long first = 0;
    };
    // One undoable change: applying it replaces the `length` characters at
    // `at` with `text` (or swaps in the whole of `whole`), and gives the
    // change that takes it back. Changes of one group go back together.
    struct Change {
        Pos at = 0;
        Pos length = 0;
        std::u16string text;
        std::unique_ptr<TextStore> whole;
        std::vector<Origin> origins;  // of `text`, or of `whole`
        Pos caretBefore = 0;
        Pos anchorBefore = 0;
        Kind kind = Kind::Other;
        unsigned group = 0;
        // Where Qt's document joins this change's removal to the one before
        // it in the same step: whether what it puts back pushes on a
        // position at its place, as that one's does.
        std::optional<bool> putBackPushes;
    };
    // Whether the characters an undo puts back push on a position at their
    // place, as in Qt's editors, where that depends on how the cursor that
    // removed them was turned: not when it ran from their start to their
    // end (Delete, Ctrl+Backspace, a selection made backwards).
    static bool PutBackPushes(const Change& change);
    // Told each change as it has been applied by Undo or Redo: a whole text
    // swapped in holds in `whole` the text it replaced; any other holds in
    // `text` the characters it took out, and the `length` characters at
    // `at` are the ones it put in.
    using Applied = std::function<void(const Change& applied)>;

    // The characters from `from` to `to` (from <= to, within the text)
    // become `with` as a change of the given kind, joined to the last one
    // where Qt's editors join them; the caret and anchor are what the undo
    // key puts back. An input method's text has its line breaks numbered
    // after its other characters, as Qt's editors add such text, so that
    // what follows its last line does not join it. Returns the characters
    // taken out. Raises std::bad_alloc, the text and the history left as
    // they were, when memory runs out.
    std::u16string Replace(TextStore& text, Pos from, Pos to, std::u16string_view with, Kind kind,
                           Pos caret, Pos anchor);
    // The whole text becomes `with`, as one change; the one it replaces is
    // kept for undo, nothing copied.
    void ReplaceAll(TextStore& text, TextStore&& with, Pos caret, Pos anchor);
    // Adds the characters at the end, not as a change the undo key takes.
    void Append(TextStore& text, std::u16string_view added);
    // Forgets the changes; with `Clear`, the characters' numbers too, for a
    // text emptied.
    void ClearUndo();
    void Clear();

    // Takes back the last group of changes, or does again the last group
    // taken back, telling `applied` each change in turn. Returns where the
    // caret and anchor go, as in Qt's editors: for Undo after the
    // characters the group's first change put back (where it took
    // characters out, at their place), the caret and selection a whole text
    // had, or for an input method's event the caret it had, unless its
    // first change was at the caret (then after what the changes put back
    // there); for Redo after what the group's last change put in.
    std::pair<Pos, Pos> Undo(TextStore& text, const Applied& applied);
    Pos Redo(TextStore& text, const Applied& applied);
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }

    // How many changes there are to undo: a mark for the two below.
    size_t Changes() const { return undo_.size(); }
    // The changes made since the mark are one step, the last one's.
    void Group(size_t since);
    // ... and, for an input method's event, one that puts the caret back as
    // Qt's editors put it back after an edit block, and that typing does
    // not join past a line break; its range taken where the selection was
    // taken, the characters following on from the selection's in the order
    // they were added, joins the selection's removal as Qt's document
    // joins them, once the text has changed since it was set.
    void GroupInputMethod(size_t since);

    // The runs of characters from `from` to `to` that were added at
    // different times: one key's characters taken from more than one are a
    // change for each, as in Qt's editors.
    std::vector<Origin> OriginsIn(Pos from, Pos to) const;

private:
    void Apply(TextStore& text, Change& change);
    size_t SplitOrigins(Pos at);
    std::vector<Origin> TakeOrigins(Pos from, Pos to);
    void PutOrigins(Pos at, const std::vector<Origin>& runs);
    void AddOrigins(Pos at, Pos length);
    void AddLinesOrigins(Pos at, std::u16string_view added);
    long long OriginAt(Pos at) const;

    std::vector<Change> undo_;
    std::vector<Change> redo_;
    std::vector<Origin> origins_;  // of the text's characters
    long long nextOrigin_ = 0;
    unsigned groups_ = 0;
};

}  // namespace memo
