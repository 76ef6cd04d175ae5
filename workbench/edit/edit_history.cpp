#include "workbench/edit/edit_history.h"

#include <algorithm>

namespace memo {

// --- the changes -------------------------------------------------------------

std::u16string EditHistory::Replace(TextStore& text, Pos from, Pos to, std::u16string_view with,
                                    Kind kind, Pos caret, Pos anchor) {
    std::u16string removed = text.Slice(from, to);
    // Edits join for the undo key as in Qt's editors: a key's characters
    // join the last change when they follow the characters it added, even
    // after the caret went elsewhere and came back; one character taken by
    // Backspace or Delete joins a run of them beside it. A line break typed
    // or taken, a selection replaced or removed, a paste, a drop or a word
    // deleted is a change of its own, which typing right after it joins;
    // typing at the start of a line starts a change of its own.
    const Change* last = !undo_.empty() && !undo_.back().whole ? &undo_.back() : nullptr;
    const bool lineBreak = with.find(u'\n') != std::u16string_view::npos ||
                           removed.find(u'\n') != std::u16string::npos;
    std::vector<Origin> taken = TakeOrigins(from, to);
    bool join = false;
    if (last && !lineBreak && kind == Kind::Typing) {
        join = last->length > 0 && last->at + last->length == from && text.At(from - 1) != u'\n' &&
               OriginAt(from - 1) == nextOrigin_ - 1;
    } else if (last && !lineBreak && (kind == Kind::Backspace || kind == Kind::Delete)) {
        join = (last->kind == Kind::Backspace || last->kind == Kind::Delete) && last->length == 0 &&
               last->text.find(u'\n') == std::u16string::npos && last->origins.size() == 1 &&
               taken.size() == 1 &&
               ((from == last->at &&
                 last->origins[0].first + last->origins[0].length == taken[0].first) ||
                (to == last->at && taken[0].first + taken[0].length == last->origins[0].first));
    }
    if (!join) {
        Change change;
        change.at = from;
        change.caretBefore = caret;
        change.anchorBefore = anchor;
        change.kind = kind;
        change.group = ++groups_;
        undo_.push_back(std::move(change));
    }
    Change& change = undo_.back();
    const bool before = join && to == change.at;  // taken before the run: Backspace
    // What the change will hold, and the new characters, are taken before
    // the old characters go, so that running out of memory leaves the text
    // and the history as they were.
    std::u16string held;
    std::vector<Origin> heldOrigins;
    try {
        if (!removed.empty()) {
            held = before ? removed + change.text : change.text + removed;
            heldOrigins = before ? taken : change.origins;
            for (const Origin& run : before ? change.origins : taken) {
                if (!heldOrigins.empty() &&
                    heldOrigins.back().first + heldOrigins.back().length == run.first) {
                    heldOrigins.back().length += run.length;
                } else {
                    heldOrigins.push_back(run);
                }
            }
        }
        text.Insert(to, with);
    } catch (...) {
        PutOrigins(from, taken);
        if (!join) undo_.pop_back();
        throw;
    }
    text.Erase(from, to);
    if (kind == Kind::InputMethod) {
        AddLinesOrigins(from, with);
    } else {
        AddOrigins(from, static_cast<Pos>(with.size()));
    }
    if (!removed.empty()) {
        change.text = std::move(held);
        change.origins = std::move(heldOrigins);
    }
    if (before) change.at = from;
    change.length += static_cast<Pos>(with.size());
    redo_.clear();
    return removed;
}

void EditHistory::ReplaceAll(TextStore& text, TextStore&& with, Pos caret, Pos anchor) {
    Change change;
    change.whole = std::make_unique<TextStore>();
    change.whole->Swap(with);
    change.caretBefore = caret;
    change.anchorBefore = anchor;
    change.group = ++groups_;
    redo_.clear();
    undo_.push_back(std::move(change));
    text.Swap(*undo_.back().whole);
    undo_.back().origins.swap(origins_);
    origins_.clear();
    AddOrigins(0, text.Size());
}

void EditHistory::Append(TextStore& text, std::u16string_view added) {
    const Pos end = text.Size();
    text.Append(added);
    AddOrigins(end, static_cast<Pos>(added.size()));
}

void EditHistory::ClearUndo() {
    std::vector<Change>().swap(undo_);
    std::vector<Change>().swap(redo_);
}

void EditHistory::Clear() {
    origins_.clear();
    ClearUndo();
}

void EditHistory::Group(size_t since) {
    if (undo_.size() <= since) return;
    const unsigned group = undo_.back().group;
    for (size_t i = since; i < undo_.size(); ++i) undo_[i].group = group;
}

void EditHistory::GroupInputMethod(size_t since) {
    Group(since);
    for (size_t i = since; i < undo_.size(); ++i) undo_[i].kind = Kind::InputMethod;
    // Qt's document joins two removals of one edit block when the second is
    // at the first's place and its characters follow on from the first's
    // last run in its buffer; its first edit block after the text was set
    // joins nothing. A range that ends at the selection's place would join
    // too, but the block then marks where the caret was before the range,
    // which keeps them apart where the selection was made backwards (made
    // forwards, both pieces push on anyway).
    if (since == 0 || undo_.size() != since + 2) return;
    const Change& selection = undo_[since];
    Change& range = undo_[since + 1];
    if (selection.length != 0 || selection.origins.empty() || range.origins.size() != 1 ||
        range.at != selection.at) {
        return;
    }
    const Origin& last = selection.origins.back();
    if (last.first + last.length == range.origins.front().first) {
        range.putBackPushes = PutBackPushes(selection);
    }
}

bool EditHistory::PutBackPushes(const Change& change) {
    if (change.putBackPushes) return *change.putBackPushes;
    if (change.caretBefore != change.anchorBefore) return change.caretBefore > change.anchorBefore;
    switch (change.kind) {
        case Kind::Backspace:
        case Kind::InputMethod:
        case Kind::Typing:
            return true;
        case Kind::Delete:
            return false;
        case Kind::Other:
            break;
    }
    return change.caretBefore != change.at + change.length;
}

// --- undo and redo -----------------------------------------------------------

void EditHistory::Apply(TextStore& text, Change& change) {
    if (change.whole) {
        text.Swap(*change.whole);
        origins_.swap(change.origins);
        return;
    }
    std::u16string removed = text.Slice(change.at, change.at + change.length);
    text.Insert(change.at + change.length, change.text);
    text.Erase(change.at, change.at + change.length);
    std::vector<Origin> out = TakeOrigins(change.at, change.at + change.length);
    PutOrigins(change.at, change.origins);
    change.origins = std::move(out);
    change.length = static_cast<Pos>(change.text.size());
    change.text = std::move(removed);
}

std::pair<EditHistory::Pos, EditHistory::Pos> EditHistory::Undo(TextStore& text,
                                                                const Applied& applied) {
    Pos caret = 0, anchor = 0;
    if (undo_.empty()) return {anchor, caret};
    const unsigned group = undo_.back().group;
    // Where Qt's editors put the caret: each change taken back in turn
    // moves it to the change's place, and characters put back there, right
    // after others put back at the same place, add to the run it ends. An
    // input method's event is one edit block begun where the caret was,
    // and a block whose first change is not there goes back to that place.
    const bool block = undo_.back().kind == Kind::InputMethod;
    Pos editAt = -1, editLength = 0, first = 0, caretBefore = 0;
    while (!undo_.empty() && undo_.back().group == group) {
        Change& change = undo_.back();
        const Pos at = change.at, removed = change.length;
        const auto added = static_cast<Pos>(change.text.size());
        if (removed > 0) {
            editAt = at;
            editLength = 0;
        }
        if (added > 0) {
            if (editAt != at) editLength = 0;
            editAt = at;
            editLength += added;
        }
        first = at;
        caretBefore = change.caretBefore;
        Apply(text, change);
        applied(change);
        caret = change.whole ? change.caretBefore
                : block      ? editAt + editLength
                             : change.at + change.length;
        anchor = change.whole ? change.anchorBefore : caret;
        redo_.push_back(std::move(change));
        undo_.pop_back();
    }
    if (block && first != caretBefore) caret = anchor = caretBefore;
    return {anchor, caret};
}

EditHistory::Pos EditHistory::Redo(TextStore& text, const Applied& applied) {
    Pos caret = 0;
    if (redo_.empty()) return caret;
    const unsigned group = redo_.back().group;
    while (!redo_.empty() && redo_.back().group == group) {
        Change& change = redo_.back();
        Apply(text, change);
        applied(change);
        caret = change.whole ? 0 : change.at + change.length;
        undo_.push_back(std::move(change));
        redo_.pop_back();
    }
    return caret;
}

// --- where characters came from ----------------------------------------------

size_t EditHistory::SplitOrigins(Pos at) {
    Pos start = 0;
    for (size_t i = 0; i < origins_.size(); ++i) {
        if (start == at) return i;
        const Pos end = start + origins_[i].length;
        if (at < end) {
            const Origin tail{end - at, origins_[i].first + (at - start)};
            origins_[i].length = at - start;
            origins_.insert(origins_.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
            return i + 1;
        }
        start = end;
    }
    return origins_.size();
}

std::vector<EditHistory::Origin> EditHistory::TakeOrigins(Pos from, Pos to) {
    const auto first = static_cast<std::ptrdiff_t>(SplitOrigins(from));
    const auto last = static_cast<std::ptrdiff_t>(SplitOrigins(to));
    std::vector<Origin> taken(origins_.begin() + first, origins_.begin() + last);
    origins_.erase(origins_.begin() + first, origins_.begin() + last);
    return taken;
}

void EditHistory::PutOrigins(Pos at, const std::vector<Origin>& runs) {
    const auto i = static_cast<std::ptrdiff_t>(SplitOrigins(at));
    origins_.insert(origins_.begin() + i, runs.begin(), runs.end());
    // Runs that follow on join, so that text added at the end stays one.
    const auto from = std::max<std::ptrdiff_t>(i - 1, 0);
    auto to = std::min<std::ptrdiff_t>(i + static_cast<std::ptrdiff_t>(runs.size()),
                                       static_cast<std::ptrdiff_t>(origins_.size()) - 1);
    for (auto j = to; j > from; --j) {
        Origin& before = origins_[static_cast<size_t>(j - 1)];
        const Origin& after = origins_[static_cast<size_t>(j)];
        if (after.length == 0 || before.first + before.length == after.first) {
            before.length += after.length;
            origins_.erase(origins_.begin() + j);
        }
    }
}

void EditHistory::AddOrigins(Pos at, Pos length) {
    if (length <= 0) return;
    PutOrigins(at, {Origin{length, nextOrigin_}});
    nextOrigin_ += length;
}

void EditHistory::AddLinesOrigins(Pos at, std::u16string_view added) {
    // As Qt's QTextCursor::insertText numbers them: all the characters in
    // order, then each line break again, for the break the document makes
    // of it; so the last line's characters are not followed on by what
    // comes next.
    std::vector<Origin> runs;
    const long long first = nextOrigin_;
    long long breaks = first + static_cast<long long>(added.size());
    size_t start = 0;
    for (size_t i = 0; i <= added.size(); ++i) {
        if (i < added.size() && added[i] != u'\n') continue;
        if (i > start)
            runs.push_back({static_cast<Pos>(i - start), first + static_cast<long long>(start)});
        if (i < added.size()) runs.push_back({1, breaks++});
        start = i + 1;
    }
    nextOrigin_ = breaks;
    if (!runs.empty()) PutOrigins(at, runs);
}

std::vector<EditHistory::Origin> EditHistory::OriginsIn(Pos from, Pos to) const {
    std::vector<Origin> runs;
    Pos start = 0;
    for (const Origin& run : origins_) {
        const Pos end = start + run.length;
        if (end > from && start < to) {
            const Pos first = std::max(start, from), last = std::min(end, to);
            runs.push_back({last - first, run.first + (first - start)});
        }
        if (end >= to) break;
        start = end;
    }
    return runs;
}

long long EditHistory::OriginAt(Pos at) const {
    Pos start = 0;
    for (const Origin& run : origins_) {
        if (at < start + run.length) return run.first + (at - start);
        start += run.length;
    }
    return -1;
}

}  // namespace memo
