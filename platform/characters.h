// What a UTF-16 character is, by the Unicode tables whatever the user's
// locale: its lower case, for searches that ignore case, and whether it
// belongs in a word, for searches of whole words.
#pragma once

#include "platform/text.h"

namespace text {

// The character's lower case; the character itself when it has none (a
// surrogate, a character without case).
WideChar LowerCase(WideChar c);

// A letter, a digit or '_'; a surrogate is taken for a letter.
bool InWord(WideChar c);

}  // namespace text
