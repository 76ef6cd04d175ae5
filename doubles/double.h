// A stand-in for the interpreter library, for tests of the front ends.
//
// Every operation answers with a text, by default the operation's name. The
// test chooses the texts and sees the calls through two environment
// variables, read when GetZALInterface is called:
//   ZAL_DOUBLE_TEXTS  a folder; the file "<Operation>.txt" in it (UTF-8)
//                     is the answer of that operation (GetVersion, RunText,
//                     RunFile, GetLog, GetVarStack, GetObjectStack,
//                     GetParamStack, GetFunctionStack); a file
//                     "<Operation>.utf16" instead holds the UTF-16 text as
//                     it is, in the machine's byte order.
//   ZAL_DOUBLE_RECORD a file; each call appends one line to it, e.g.
//                     RunFile("script.es", "", 1), with \r \n \" \\ escaped,
//                     other text as UTF-8 and a null text as null.
//   ZAL_DOUBLE_SAY    a text that RunText and RunFile write straight to the
//                     standard output file descriptor, as an interpreter's
//                     own output would go.
// Variants built from the same code answer differently (see Variant below,
// and doubles/CMakeLists.txt for the folders they are built into).
#pragma once

#include "interpreter/interface.h"

namespace zaldouble {

enum class Variant {
    Recording,     // configured texts, every call recorded
    GetFails,      // GetZALInterface returns 0
    FreeFails,     // FreeZALInterface returns 0
    NullTexts,     // every operation returns null
    EmptyTexts,    // every operation returns an empty text
    ForeignTexts,  // texts that few character sets hold, and an unpaired surrogate
    HugeTexts,     // every operation returns a text of 2^20 characters in CR LF lines
    NoInterface,   // GetZALInterface returns 1 and stores no pointer
    NullTable,     // GetZALInterface returns 1 and an object whose table is null
};
// What this library does: variant.cpp, compiled for each library with its
// variant (the rest of the code is compiled once for all of them).
extern const Variant kVariant;

ZalInt GetInterface(ZalInstance** instance);
ZalInt FreeInterface(ZalInstance** instance);

}  // namespace zaldouble
