/*
 * Searches run on plain substring finds, and ignoring case means running them on lower-case copies
 * of both strings. The copies are folded one character for one, so a position found in a copy is
 * the same position in the original, which the whole-word test and the replacement read. Next
 * tries one side of the starting place, then the other, while ReplaceAll collects its matches
 * through Each and then builds the new text. Nothing is kept between calls.
 */
#include "workbench/find.h"

#include <algorithm>
#include <vector>

#include "platform/characters.h"

namespace find {
namespace {

// The text to search in: as it is, or each character in lower case.
text::WideString Folded(text::WideView text) {
    text::WideString folded(text);
    for (WideChar& c : folded) c = text::LowerCase(c);
    return folded;
}

bool WholeWordAt(text::WideView text, size_t start, size_t end) {
    using text::InWord;
    // An edge fails only when the characters on both sides of it belong to words: "cat" in "cats"
    // fails at 't' and 's', while "+" in "a+b" passes. Testing for the text's ends first keeps
    // both indexes in range.
    return (start == 0 || !InWord(text[start - 1]) || !InWord(text[start])) &&
           (end == text.size() || !InWord(text[end]) || !InWord(text[end - 1]));
}

// The matches in `haystack` (already folded when case does not count),
// from the start, each after the end of the one before when `apart`.
template <typename Found>
void Each(text::WideView original, text::WideView haystack, text::WideView needle,
          const Options& options, bool apart, Found&& found) {
    for (size_t at = haystack.find(needle); at != text::WideView::npos;
         at = haystack.find(needle, at + 1)) {
        if (options.wholeWord && !WholeWordAt(original, at, at + needle.size())) continue;
        if (!found(at)) return;
        // With the loop's own step of 1 this lands just after the match: "aa" in "aaaa" is found
        // at 0, then at 2. The needle must not be empty, or the subtraction would wrap.
        if (apart) at += needle.size() - 1;
    }
}

}  // namespace

std::optional<Match> Next(text::WideView text, text::WideView what, size_t from,
                          const Options& options) {
    if (what.empty() || what.size() > text.size()) return std::nullopt;
    from = std::min(from, text.size());
    // These copies stay empty when case counts; otherwise the views below point into them, so they
    // must live until the search ends.
    const text::WideString foldedText = options.matchCase ? text::WideString() : Folded(text);
    const text::WideString foldedWhat = options.matchCase ? text::WideString() : Folded(what);
    const text::WideView haystack = options.matchCase ? text : text::WideView(foldedText);
    const text::WideView needle = options.matchCase ? what : text::WideView(foldedWhat);
    const auto accept = [&](size_t at) {
        return !options.wholeWord || WholeWordAt(text, at, at + needle.size());
    };
    if (options.down) {
        for (size_t at = haystack.find(needle, from); at != text::WideView::npos;
             at = haystack.find(needle, at + 1)) {
            if (accept(at)) return Match{at, at + needle.size(), false};
        }
        // Starts at or after `from` were tried above. A match lying across `from` counts as
        // wrapped: "aba" in "abab" from 1 is found here, at 0.
        for (size_t at = haystack.find(needle); at != text::WideView::npos && at < from;
             at = haystack.find(needle, at + 1)) {
            if (accept(at)) return Match{at, at + needle.size(), true};
        }
        return std::nullopt;
    }
    // Up: the last match that ends at or before `from`, else the last one.
    if (from >= needle.size()) {
        // rfind limits where a match starts, so the needle's length comes off to limit where it
        // ends. Stopping at 0 matters: `at - 1` would wrap to npos and restart from the end.
        for (size_t at = haystack.rfind(needle, from - needle.size()); at != text::WideView::npos;
             at = at == 0 ? text::WideView::npos : haystack.rfind(needle, at - 1)) {
            if (accept(at)) return Match{at, at + needle.size(), false};
        }
    }
    for (size_t at = haystack.rfind(needle);
         at != text::WideView::npos && at + needle.size() > from;
         at = at == 0 ? text::WideView::npos : haystack.rfind(needle, at - 1)) {
        if (accept(at)) return Match{at, at + needle.size(), true};
    }
    return std::nullopt;
}

bool Same(text::WideView candidate, text::WideView what, const Options& options) {
    // Equal lengths are also what keeps std::equal, which gets no end for `what`, within bounds.
    if (candidate.size() != what.size() || what.empty()) return false;
    if (options.matchCase) return candidate == what;
    return std::equal(candidate.begin(), candidate.end(), what.begin(), [](WideChar a, WideChar b) {
        return text::LowerCase(a) == text::LowerCase(b);
    });
}

Replaced ReplaceAll(text::WideView text, text::WideView what, text::WideView with,
                    const Options& options) {
    Replaced replaced;
    if (what.empty()) {
        replaced.text = text;
        return replaced;
    }
    const text::WideString foldedText = options.matchCase ? text::WideString() : Folded(text);
    const text::WideString foldedWhat = options.matchCase ? text::WideString() : Folded(what);
    const text::WideView haystack = options.matchCase ? text : text::WideView(foldedText);
    const text::WideView needle = options.matchCase ? what : text::WideView(foldedWhat);
    std::vector<size_t> matches;
    Each(text, haystack, needle, options, true, [&](size_t at) {
        matches.push_back(at);
        return true;
    });
    replaced.count = matches.size();
    // Matches never overlap, so this is the exact final length: 10 characters with two matches of
    // 3 replaced by 5 give 10 + 10 - 6 = 14.
    replaced.text.reserve(text.size() + matches.size() * with.size() -
                          std::min(text.size(), matches.size() * what.size()));
    size_t copied = 0;
    for (const size_t at : matches) {
        // The pieces between matches come from the unfolded text and keep their case; inserted
        // text is not searched again.
        replaced.text.append(text.substr(copied, at - copied)).append(with);
        copied = at + what.size();
    }
    replaced.text.append(text.substr(copied));
    return replaced;
}

}  // namespace find
