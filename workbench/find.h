// Find and replace in a text, as an editor's Find and Replace dialogs do
// them: whole words or any match, with or without regard to case, down or
// up from a place, going on from the other end of the text when the search
// reaches one.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/text.h"

namespace find {

struct Options {
    bool matchCase = false;
    // Only a match that neither starts nor ends inside a word (letters,
    // digits and '_').
    bool wholeWord = false;
    bool down = true;
};

struct Match {
    size_t start = 0;
    size_t end = 0;
    // The search went past the end (or, up, the start) and on from the
    // other end of the text.
    bool wrapped = false;
};

// The next match of `what` in `text`: down, the first starting at or after
// `from`; up, the last ending at or before `from`; when there is none that
// way, the first from the other end. Nothing when the text holds none (or
// `what` is empty).
std::optional<Match> Next(text::WideView text, text::WideView what, size_t from,
                          const Options& options);

// Whether `candidate` is a match of `what` in itself (as the selection must
// be for Replace to replace it): all of it, with the case as asked. Whole
// words are not looked at: the selection's neighbours are not known.
bool Same(text::WideView candidate, text::WideView what, const Options& options);

// `text` with every match of `what` replaced by `with`, from the start, each
// match after the end of the one before; and how many there were.
struct Replaced {
    text::WideString text;
    size_t count = 0;
};
Replaced ReplaceAll(text::WideView text, text::WideView what, text::WideView with,
                    const Options& options);

}  // namespace find
