// The three listings of the globals a run defined, made in one pass after the
// run: the global object's own properties (enumerable or not) that a fresh
// context does not have, and the global let, const and class bindings, in
// natural order of their names.
#pragma once

#include <quickjs.h>

#include <string>
#include <vector>

namespace zalref {

struct Listing {
    std::string vars;
    std::string objects;
    std::string functions;
};

// The global object's own property names, as a fresh context has them
// (sorted by character code): what the listings leave out.
std::vector<std::string> GlobalNames(JSContext* ctx);

// The listings of ctx's globals, leaving out `builtins` (sorted). A global
// that cannot be shown (memory ran out) shows "(cannot be shown: <why>)".
// Throws std::bad_alloc when not even the names can be had.
Listing ListGlobals(JSContext* ctx, const std::vector<std::string>& builtins);

}  // namespace zalref
