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

// The text in double quotes, readable in a test's message whatever it
// holds: a line break as \n, any other character outside printable ASCII
// as \u and its code point, half a pair of surrogates as \u and its unit.
inline QString Escaped(const QString& text) {
    QString out = "\"";
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c > 0x7E) {
            out += QString("\\u%1").arg(static_cast<unsigned>(c), 4, 16, QChar('0'));
        } else {
            out += QChar(c);
        }
    }
    return out + '"';
}

}  // namespace marked
