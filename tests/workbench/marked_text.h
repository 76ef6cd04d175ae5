// Texts with the caret and the selection written into them, as the editor
// tests give and read them: '|' where the caret is, '^' where the anchor is
// when something is selected.
#pragma once

#include <QString>
#include <algorithm>

namespace marked {

inline QString Marked(QString text, qsizetype caret, qsizetype anchor) {
    if (anchor == caret) return text.insert(caret, u'|');
    text.insert(std::max(caret, anchor), caret > anchor ? u'|' : u'^');
    return text.insert(std::min(caret, anchor), caret > anchor ? u'^' : u'|');
}

struct Unmarked {
    QString text;
    qsizetype anchor = 0;
    qsizetype caret = 0;
};

// The text without its marks, and where they stood.
inline Unmarked Unmark(QString text) {
    const qsizetype anchorAt = text.indexOf(u'^');
    qsizetype caretAt = text.indexOf(u'|');
    if (anchorAt >= 0 && anchorAt < caretAt) --caretAt;
    text.remove(u'^');
    qsizetype anchor = anchorAt < 0 ? caretAt : anchorAt;
    if (anchorAt > caretAt) --anchor;
    text.remove(u'|');
    return {text, anchor, caretAt};
}

}  // namespace marked
