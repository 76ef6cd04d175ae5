// One binding to the interpreter library, held from binding to release.
#pragma once

#include "interpreter/interface.h"
#include "interpreter/library.h"

namespace zal {

struct InterpreterSession {
    LibraryHandle library = nullptr;
    GetZALInterfaceFn getInterface = nullptr;
    FreeZALInterfaceFn freeInterface = nullptr;
    ZalInstance* instance = nullptr;  // the interface pointer
};

enum class BindResult {
    Bound,
    NoLibrary,        // the library could not be loaded
    NoGetInterface,   // "GetZALInterface" is not exported
    NoFreeInterface,  // "FreeZALInterface" is not exported
    InterfaceFailed,  // GetZALInterface returned zero, or no interface (a null
                      // pointer, or one whose table is null)
};

// Loads the named library (the wide loader for a wide name, the narrow one
// for a narrow name), looks up both entry points before testing either, then
// asks for the interface. Nothing is released on failure: Close does that.
// A success that leaves no interface counts as InterfaceFailed, and Close
// then does not call FreeZALInterface, since there is nothing to release.
BindResult Open(InterpreterSession& session, WideText name);
BindResult Open(InterpreterSession& session, const char* name);

// Calls FreeZALInterface if an interface pointer is held, then unloads the
// library if one is held. False only when FreeZALInterface returned zero.
bool Close(InterpreterSession& session);

}  // namespace zal
