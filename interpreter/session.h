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
    InterfaceFailed,  // GetZALInterface returned zero
};

// Finishes binding a session whose library the caller has loaded (or failed
// to load): looks up both entry points before testing either, then asks for
// the interface. Nothing is released on failure.
BindResult Bind(InterpreterSession& session);

// Calls FreeZALInterface if an interface pointer is held. False only when
// that call returned zero.
bool FreeInterface(InterpreterSession& session);

// Unloads the library, if one is held.
void Unload(InterpreterSession& session);

}  // namespace zal
