#include "interpreter/session.h"

namespace zal {

BindResult Bind(InterpreterSession& session) {
    if (!session.library) return BindResult::NoLibrary;
    session.getInterface =
        reinterpret_cast<GetZALInterfaceFn>(FindEntry(session.library, kGetInterfaceName));
    session.freeInterface =
        reinterpret_cast<FreeZALInterfaceFn>(FindEntry(session.library, kFreeInterfaceName));
    if (!session.getInterface) return BindResult::NoGetInterface;
    if (!session.freeInterface) return BindResult::NoFreeInterface;
    if (session.getInterface(&session.instance) == 0) return BindResult::InterfaceFailed;
    return BindResult::Bound;
}

bool FreeInterface(InterpreterSession& session) {
    if (!session.instance) return true;
    const bool released = session.freeInterface(&session.instance) != 0;
    session.instance = nullptr;
    return released;
}

void Unload(InterpreterSession& session) {
    ReleaseLibrary(session.library);
    session.library = nullptr;
}

}  // namespace zal
