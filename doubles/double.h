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
// Variants built from the same code answer differently (see Variant in
// double.cpp, and doubles/CMakeLists.txt for the folders they are built into).
#pragma once

#include "interpreter/interface.h"

namespace zaldouble {

ZalInt GetInterface(ZalInstance** instance);
ZalInt FreeInterface(ZalInstance** instance);

}  // namespace zaldouble
