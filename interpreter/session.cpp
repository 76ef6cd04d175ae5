#include "interpreter/session.h"

namespace zal {
namespace {

BindResult Bind(InterpreterSession& session) {
    if (!session.library) return BindResult::NoLibrary;
    session.getInterface =
        reinterpret_cast<GetZALInterfaceFn>(FindEntry(session.library, kGetInterfaceName));
    session.freeInterface =
        reinterpret_cast<FreeZALInterfaceFn>(FindEntry(session.library, kFreeInterfaceName));
    if (!session.getInterface) return BindResult::NoGetInterface;
    if (!session.freeInterface) return BindResult::NoFreeInterface;
    // The pointer starts null, so that a library which reports success without
    // storing one is seen to have handed back nothing.
    session.instance = nullptr;
    if (session.getInterface(&session.instance) == 0) return BindResult::InterfaceFailed;
    if (!session.instance || !session.instance->table) {
        // Not an interface: nothing to call, and nothing to release.
        session.instance = nullptr;
        return BindResult::InterfaceFailed;
    }
    return BindResult::Bound;
}

}  // namespace

BindResult Open(InterpreterSession& session, WideText name) {
    session.library = LoadLibraryWide(name);
    return Bind(session);
}

BindResult Open(InterpreterSession& session, const char* name) {
    session.library = LoadLibraryNarrow(name);
    return Bind(session);
}

bool Close(InterpreterSession& session) {
    bool released = true;
    if (session.instance) {
        released = session.freeInterface(&session.instance) != 0;
        session.instance = nullptr;
    }
    ReleaseLibrary(session.library);
    session = InterpreterSession{};
    return released;
}

}  // namespace zal
