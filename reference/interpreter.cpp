#include "reference/interpreter.h"

#include <mujs.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/heap.h"
#include "platform/script_file.h"
#include "reference/engine_text.h"

namespace zalref {
namespace {

// Engine errors unwind with longjmp, which must never cross a live C++ object
// nor a C++ exception cross the engine. So all engine work that can fail runs
// in plain functions ("jobs") inside a protected call, and every C++ step
// inside them that can allocate goes through Try, which turns an allocation
// failure into the engine's out-of-memory error once the C++ exception is
// over. The C++ side outside the jobs only pushes and pops plain values.

constexpr const char kJobKey[] = "zal.job";
constexpr const char kStringJobKey[] = "zal.String";
constexpr const char kNamesKey[] = "zal.getOwnPropertyNames";
constexpr const char kDescriptorKey[] = "zal.getOwnPropertyDescriptor";
constexpr const char kHasOwnKey[] = "zal.hasOwnProperty";
constexpr const char kPrototypeKey[] = "zal.getPrototypeOf";
constexpr const char kDefinePropertyKey[] = "zal.defineProperty";
constexpr const char kDefinePropertiesKey[] = "zal.defineProperties";
constexpr const char kTextChunk[] = "[text]";
constexpr const char kOutOfMemory[] = "out of memory";  // the engine's own error

// Fixed answers for an operation that failed outside the engine.
constexpr WideChar kRunOutOfMemory[] = ZAL_WIDE("Error: out of memory");
constexpr WideChar kRunOutOfMemoryLog[] =
    ZAL_WIDE("Error: out of memory (the library could not get the memory this run needed)");
constexpr WideChar kRunInternal[] = ZAL_WIDE("Error: internal failure");
constexpr WideChar kRunInternalLog[] = ZAL_WIDE("Error: internal failure in the library");
constexpr WideChar kTextOutOfMemory[] = ZAL_WIDE("(cannot be shown: out of memory)");
constexpr WideChar kTextInternal[] = ZAL_WIDE("(cannot be shown: internal failure)");

// js_try for C++, which wants the engine's jump buffer typed. A macro, as
// setjmp must be called in the function that the error comes back to.
#define ZAL_ENGINE_TRY(J) setjmp(*static_cast<std::jmp_buf*>(js_savetry(J)))

Interpreter& Self(js_State* J) { return *static_cast<Interpreter*>(js_getcontext(J)); }

// Raises the engine's own out-of-memory error (a plain string) for memory
// that the library could not get.
[[noreturn]] void OutOfMemory(js_State* J) {
    Self(J).NoteOutOfMemory();
    js_pushliteral(J, kOutOfMemory);
    js_throw(J);
}

// Runs `step` (C++ code that may allocate); an exception becomes the engine's
// out-of-memory error, raised after the C++ exception has ended.
template <typename Step>
void Try(js_State* J, const Step& step) {
    bool failed = false;
    try {
        step();
    } catch (...) {
        failed = true;
    }
    if (failed) OutOfMemory(J);
}

// The engine's allocator, counted against the heap's limit. The count is of
// the blocks' usable sizes, as the C runtime reports them, so that a block
// carries nothing beyond what the runtime itself puts around it. A block is
// refused when what it asks for would take the count past the limit; the
// runtime's rounding on top of the request (a few bytes, or less than a page
// for the largest blocks) is counted once the block is had, so the count can
// pass the limit by that much.
void* Allocate(void* context, void* block, int size) {
    Heap& counted = *static_cast<Heap*>(context);
    const std::size_t old = heap::BlockSize(block);
    if (size <= 0) {
        counted.used -= old;
        std::free(block);
        return nullptr;
    }
    const auto wanted = static_cast<std::size_t>(size);
    if (wanted > old && counted.used - old + wanted > counted.limit) {
        counted.refusedByLimit = true;
        return nullptr;
    }
    void* grown = std::realloc(block, wanted);
    if (!grown) {
        counted.refusedBySystem = true;
        return nullptr;
    }
    counted.used = counted.used - old + heap::BlockSize(grown);
    return grown;
}

// Runs the job that the Interpreter holds.
void Trampoline(js_State* J) {
    const Interpreter::Job job = Self(J).TakeJob();
    if (job.run) {
        job.run(J, job.data);
    } else {
        js_pushundefined(J);
    }
}

// print(...) and console.log(...): the arguments' string forms, separated by
// spaces, as one line of the log.
void Print(js_State* J) {
    const int top = js_gettop(J);
    js_pushliteral(J, "");
    for (int i = 1; i < top; ++i) {
        if (i > 1) {
            js_pushliteral(J, " ");
            js_concat(J);
        }
        js_pushstring(J, js_tostring(J, i));
        js_concat(J);
    }
    if (!Self(J).PrintLine(js_tostring(J, -1))) OutOfMemory(J);
    js_pushundefined(J);
}

void Report(js_State* J, const char* message) { Self(J).Report(message); }

bool IsGlobal(js_State* J, int idx) {
    js_pushglobal(J);
    js_copy(J, idx);
    const bool same = js_strictequal(J) != 0;
    js_pop(J, 2);
    return same;
}

// Object.defineProperty and Object.defineProperties as scripts see them: the
// engine's own, which also tell the Interpreter when they define on the
// global object. Only through them can a global become an accessor, so the
// listings look up the descriptors of those globals alone.
void DefineProperty(js_State* J) {
    // The name is converted once, here, so that what is noted is what is defined.
    const char* name = js_tostring(J, 2);
    const bool onGlobal = IsGlobal(J, 1);
    js_getregistry(J, kDefinePropertyKey);
    js_pushundefined(J);
    js_copy(J, 1);
    js_copy(J, 2);
    js_copy(J, 3);
    js_call(J, 3);
    if (onGlobal && !Self(J).NoteDefinedOnGlobal(name)) Self(J).NoteManyDefinedOnGlobal();
}

void DefineProperties(js_State* J) {
    if (IsGlobal(J, 1)) Self(J).NoteManyDefinedOnGlobal();
    js_getregistry(J, kDefinePropertiesKey);
    js_pushundefined(J);
    js_copy(J, 1);
    js_copy(J, 2);
    js_call(J, 2);
}

// What every state gets before the first script: print, console and
// scriptArgs; private copies of the engine functions the listings use, which
// scripts cannot replace; and the two define functions above.
void Setup(js_State* J, void*) {
    js_newcfunction(J, Print, "print", 0);
    js_defglobal(J, "print", JS_DONTENUM);
    js_newobject(J);
    for (const char* name : {"log", "info", "warn", "error", "debug"}) {
        js_newcfunction(J, Print, name, 0);
        js_defproperty(J, -2, name, JS_DONTENUM);
    }
    js_defglobal(J, "console", JS_DONTENUM);
    js_newarray(J);
    js_defglobal(J, "scriptArgs", JS_DONTENUM);

    js_getglobal(J, "Object");
    const int object = js_gettop(J) - 1;
    const struct {
        const char* name;
        const char* key;
    } saved[] = {
        {"getOwnPropertyNames", kNamesKey},         {"getOwnPropertyDescriptor", kDescriptorKey},
        {"getPrototypeOf", kPrototypeKey},          {"defineProperty", kDefinePropertyKey},
        {"defineProperties", kDefinePropertiesKey},
    };
    for (const auto& s : saved) {
        js_getproperty(J, object, s.name);
        js_setregistry(J, s.key);
    }
    js_getproperty(J, object, "prototype");
    js_getproperty(J, -1, "hasOwnProperty");
    js_setregistry(J, kHasOwnKey);
    js_pop(J, 1);
    js_newcfunction(J, DefineProperty, "defineProperty", 3);
    js_defproperty(J, object, "defineProperty", JS_DONTENUM);
    js_newcfunction(J, DefineProperties, "defineProperties", 2);
    js_defproperty(J, object, "defineProperties", JS_DONTENUM);
    js_pop(J, 1);
    js_pushundefined(J);
}

// Sets scriptArgs to this run's parameters.
void SetScriptArgs(js_State* J, void* data) {
    const auto& params = *static_cast<const std::vector<std::string>*>(data);
    js_newarray(J);
    for (std::size_t i = 0; i < params.size(); ++i) {
        js_pushstring(J, params[i].c_str());
        js_setindex(J, -2, static_cast<int>(i));
    }
    js_defglobal(J, "scriptArgs", JS_DONTENUM);
    js_pushundefined(J);
}

// The string form of argument 1.
void StringOf(js_State* J, void*) { js_pushstring(J, js_tostring(J, 1)); }

struct ErrorJob {
    std::string text;
    std::string trace;
};

// For a thrown value (argument 1): its text, and its stack trace or "". An
// Error's text is its string form and its trace the lines "\n\tat ..." that
// the engine gave it; another object is shown as a literal, anything else by
// its string form.
void ErrorText(js_State* J, void* data) {
    auto& job = *static_cast<ErrorJob*>(data);
    if (js_iserror(J, 1)) {
        // The trace first: js_tostring replaces the value on the stack.
        js_getproperty(J, 1, "stackTrace");
        if (js_isstring(J, -1)) {
            const char* trace = js_tostring(J, -1);
            Try(J, [&] { job.trace = trace; });
        }
        js_pop(J, 1);
        js_copy(J, 1);
    } else if (js_isobject(J, 1) && !js_iscallable(J, 1)) {
        js_repr(J, 1);
    } else {
        js_copy(J, 1);
    }
    const char* text = js_tostring(J, -1);
    Try(J, [&] { job.text = text; });
    js_pushundefined(J);
}

// The global object's own property names, sorted by character code: the
// names in one buffer, each ended by a zero byte.
struct NamesJob {
    std::string names;
    std::size_t count = 0;
};

void CollectNames(js_State* J, void* data) {
    auto& job = *static_cast<NamesJob*>(data);
    js_getregistry(J, kNamesKey);
    js_pushundefined(J);
    js_pushglobal(J);
    js_call(J, 1);
    const int count = js_getlength(J, -1);
    for (int i = 0; i < count; ++i) {
        js_getindex(J, -1, i);
        const char* name = js_tostring(J, -1);
        Try(J, [&] { job.names.append(name, std::strlen(name) + 1); });
        js_pop(J, 1);
    }
    job.count = static_cast<std::size_t>(count);
    js_pushundefined(J);
}

// ---- Listings -------------------------------------------------------------
//
// The listings show values without running any script code: a property is
// read only once its descriptor says it holds a value (or, for a global, once
// it is known that no script made it an accessor), objects are walked through
// their own enumerable names, and the engine's literal (js_repr) is used only
// for kinds whose literal reads no property: functions, dates, regular
// expressions, and boxed booleans, numbers and strings.

// A value's text grows to this many bytes at most before it is cut: enough
// for kShortText characters and more, so that the cut is seen.
constexpr std::size_t kValueRoom = 4 * (kShortText + 1);

struct Walk {
    std::string* out;                  // the value's text
    int ancestors[kListingDepth + 1];  // stack slots of the objects being shown
    int depth = 0;
};

bool Full(const Walk& walk) { return walk.out->size() > kValueRoom; }

void Put(js_State* J, Walk& walk, std::string_view piece) {
    Try(J, [&] { walk.out->append(piece); });
}

void PutEscaped(js_State* J, Walk& walk, std::string_view text, Escape how) {
    Try(J, [&] { AppendEscaped(*walk.out, text, how, kValueRoom); });
}

// The kind of the object at idx: "Array(3)", "Date", "Object", ...
void PutKind(js_State* J, std::string& out, int idx) {
    const char* kind = "Object";
    char array[32];
    if (js_isarray(J, idx)) {
        std::snprintf(array, sizeof array, "Array(%d)", js_getlength(J, idx));
        kind = array;
    } else if (js_isdateobject(J, idx)) {
        kind = "Date";
    } else if (js_isregexp(J, idx)) {
        kind = "RegExp";
    } else if (js_iserror(J, idx)) {
        kind = "Error";
    } else if (js_isbooleanobject(J, idx)) {
        kind = "Boolean";
    } else if (js_isnumberobject(J, idx)) {
        kind = "Number";
    } else if (js_isstringobject(J, idx)) {
        kind = "String";
    }
    Try(J, [&] { out += kind; });
}

// Calls the saved engine function `key` with the given stack slots as its
// arguments and leaves its result on top.
void CallSaved(js_State* J, const char* key, int first, int second) {
    if (first < 0) first += js_gettop(J);
    if (second < 0) second += js_gettop(J);
    js_getregistry(J, key);
    js_pushundefined(J);
    js_copy(J, first);
    js_copy(J, second);
    js_call(J, 2);
}

enum class Slot { Missing, Value, Accessor };

bool HasOwn(js_State* J, int idx, const char* name);

// Looks up the own property `name` of the object at idx through its
// descriptor. A value is pushed; for an accessor, the text of its marker.
Slot GetOwn(js_State* J, int idx, const char* name) {
    if (idx < 0) idx += js_gettop(J);
    js_pushstring(J, name);
    CallSaved(J, kDescriptorKey, idx, -1);
    js_remove(J, -2);
    if (js_isundefined(J, -1)) {
        js_pop(J, 1);
        return Slot::Missing;
    }
    // The descriptor is the engine's own object: reading its own properties
    // runs nothing. "value" is its own property only for a data property.
    if (HasOwn(J, -1, "value")) {
        js_getproperty(J, -1, "value");
        js_remove(J, -2);
        return Slot::Value;
    }
    js_getproperty(J, -1, "get");
    const bool getter = !js_isundefined(J, -1);
    js_getproperty(J, -2, "set");
    const bool setter = !js_isundefined(J, -1);
    js_pop(J, 3);
    js_pushliteral(J, getter && setter ? "[getter/setter]" : getter ? "[getter]" : "[setter]");
    return Slot::Accessor;
}

// Looks `name` up along the prototype chain of the object at idx, as a read
// would, without calling a getter.
Slot GetInChain(js_State* J, int idx, const char* name) {
    js_copy(J, idx);
    for (int hops = 0; hops < 64 && js_isobject(J, -1); ++hops) {
        const Slot slot = GetOwn(J, -1, name);
        if (slot != Slot::Missing) {
            js_remove(J, -2);
            return slot;
        }
        js_getregistry(J, kPrototypeKey);
        js_pushundefined(J);
        js_copy(J, -3);
        js_call(J, 1);
        js_remove(J, -2);
    }
    js_pop(J, 1);
    return Slot::Missing;
}

// A name as a key in an object literal: bare when it is an identifier or an
// index (ASCII only, whatever the locale), else quoted.
bool IsPlainKey(std::string_view name) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto word = [&digit](char c) {
        return digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
    };
    if (name.empty()) return false;
    if (digit(name.front())) return std::all_of(name.begin(), name.end(), digit);
    return std::all_of(name.begin(), name.end(), word);
}

void PutValue(js_State* J, Walk& walk);

// A primitive value on top: as written in a script.
void PutPrimitive(js_State* J, Walk& walk) {
    if (js_isundefined(J, -1)) {
        Put(J, walk, "undefined");
    } else if (js_isnull(J, -1)) {
        Put(J, walk, "null");
    } else if (js_isboolean(J, -1)) {
        Put(J, walk, js_toboolean(J, -1) ? "true" : "false");
    } else if (js_isnumber(J, -1)) {
        const double number = js_tonumber(J, -1);
        if (number == 0 && std::signbit(number)) {
            Put(J, walk, "-0");
        } else {
            js_copy(J, -1);
            Put(J, walk, js_tostring(J, -1));
            js_pop(J, 1);
        }
    } else {
        PutEscaped(J, walk, js_tostring(J, -1), Escape::Quoted);
    }
}

// The object on top is one of those being shown around it.
bool IsAncestor(js_State* J, const Walk& walk) {
    for (int i = 0; i < walk.depth; ++i) {
        js_copy(J, walk.ancestors[i]);
        js_copy(J, -2);
        const bool same = js_strictequal(J) != 0;
        js_pop(J, 2);
        if (same) return true;
    }
    return false;
}

// The value of the property `name` of the object at slot `object`, or the
// marker of an accessor.
void PutProperty(js_State* J, Walk& walk, int object, const char* name) {
    switch (GetOwn(J, object, name)) {
        case Slot::Missing:
            Put(J, walk, "undefined");
            return;
        case Slot::Accessor:
            Put(J, walk, js_tostring(J, -1));
            break;
        case Slot::Value:
            PutValue(J, walk);
            break;
    }
    js_pop(J, 1);
}

// Whether the object at idx has the own property `name`.
bool HasOwn(js_State* J, int idx, const char* name) {
    if (idx < 0) idx += js_gettop(J);
    js_getregistry(J, kHasOwnKey);
    js_copy(J, idx);
    js_pushstring(J, name);
    js_call(J, 1);
    const bool has = js_toboolean(J, -1) != 0;
    js_pop(J, 1);
    return has;
}

// An array's elements. The engine keeps an array without accessors in a
// plain vector of values, whose elements have no descriptor but are its own:
// those are read directly; an element that is not its own is a hole.
void PutArray(js_State* J, Walk& walk) {
    const int self = js_gettop(J) - 1;
    const int length = js_getlength(J, self);
    Put(J, walk, "[");
    char index[16];
    for (int i = 0; i < length && !Full(walk); ++i) {
        if (i > 0) Put(J, walk, ", ");
        std::snprintf(index, sizeof index, "%d", i);
        const Slot slot = GetOwn(J, self, index);
        if (slot == Slot::Missing) {
            if (HasOwn(J, self, index)) {
                js_getindex(J, self, i);
                PutValue(J, walk);
                js_pop(J, 1);
            } else {
                Put(J, walk, "undefined");
            }
        } else {
            if (slot == Slot::Accessor) {
                Put(J, walk, js_tostring(J, -1));
            } else {
                PutValue(J, walk);
            }
            js_pop(J, 1);
        }
    }
    Put(J, walk, "]");
}

void PutObject(js_State* J, Walk& walk) {
    const int self = js_gettop(J) - 1;
    Put(J, walk, "{");
    js_pushiterator(J, self, 1);
    bool first = true;
    while (const char* name = js_nextiterator(J, -1)) {
        if (Full(walk)) break;
        if (!first) Put(J, walk, ", ");
        first = false;
        if (IsPlainKey(name)) {
            Put(J, walk, name);
        } else {
            PutEscaped(J, walk, name, Escape::Quoted);
        }
        Put(J, walk, ": ");
        PutProperty(J, walk, self, name);
    }
    js_pop(J, 1);
    Put(J, walk, "}");
}

// An Error as the engine writes it: (new TypeError("message")).
void PutError(js_State* J, Walk& walk) {
    const int self = js_gettop(J) - 1;
    Put(J, walk, "(new ");
    if (GetInChain(J, self, "name") == Slot::Value && js_isstring(J, -1)) {
        PutEscaped(J, walk, js_tostring(J, -1), Escape::Bare);
    } else {
        Put(J, walk, "Error");
    }
    js_pop(J, 1);
    Put(J, walk, "(");
    const Slot message = GetInChain(J, self, "message");
    if (message == Slot::Accessor) Put(J, walk, js_tostring(J, -1));
    if (message == Slot::Value) PutValue(J, walk);
    if (message != Slot::Missing) js_pop(J, 1);
    Put(J, walk, "))");
}

// The value on top, as a literal on one line; the stack stays as it was.
void PutValue(js_State* J, Walk& walk) {
    if (Full(walk)) return;
    if (!js_isobject(J, -1)) {
        PutPrimitive(J, walk);
        return;
    }
    const bool array = js_isarray(J, -1);
    const bool plain = array || !(js_iscallable(J, -1) || js_isdateobject(J, -1) ||
                                  js_isregexp(J, -1) || js_isbooleanobject(J, -1) ||
                                  js_isnumberobject(J, -1) || js_isstringobject(J, -1));
    if (!plain) {
        js_repr(J, -1);
        PutEscaped(J, walk, js_tostring(J, -1), Escape::LineBreaksOnly);
        js_pop(J, 1);
        return;
    }
    if (IsAncestor(J, walk)) {
        Put(J, walk, array ? "[]" : "{}");
        return;
    }
    if (walk.depth >= kListingDepth) {
        PutKind(J, *walk.out, -1);
        return;
    }
    walk.ancestors[walk.depth++] = js_gettop(J) - 1;
    if (array) {
        PutArray(J, walk);
    } else if (js_iserror(J, -1)) {
        PutError(J, walk);
    } else {
        PutObject(J, walk);
    }
    --walk.depth;
}

// At most kShortText characters of the text from `start` on, "..." marking a cut.
void Shorten(js_State* J, std::string& text, std::size_t start) {
    std::size_t chars = 0;
    for (std::size_t at = start; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        if (chars++ == kShortText) {
            text.resize(at);
            Try(J, [&] { text += "..."; });
            return;
        }
    }
}

// The parameter list of a function literal "function f(a, b) { ... }".
std::string_view Parameters(std::string_view literal) {
    const auto open = literal.find('(');
    const auto close = literal.find(')', open);
    if (open == std::string_view::npos || close == std::string_view::npos) return {};
    return literal.substr(open + 1, close - open - 1);
}

struct ListingJob {
    Interpreter::Listing* listing;
    const std::string* names;               // zero-ended names
    const std::vector<std::size_t>* order;  // their offsets, in the order to list
};

// Starts a line: CR LF after the lines before it, then the escaped name.
void StartLine(js_State* J, std::string& out, const char* name) {
    Try(J, [&] {
        if (!out.empty()) out += "\r\n";
        AppendEscaped(out, name, Escape::Bare);
    });
}

enum Kind { kValue, kObject, kFunction, kAccessor };

// The lines of one global: the variable stack's and, for an object, the
// object stack's, or the function stack's. The global object is at slot 1.
void ListGlobal(js_State* J, Interpreter::Listing& listing, const char* name, volatile int& kind) {
    kind = kValue;
    if (Self(J).MayBeAccessor(name)) {
        const Slot slot = GetOwn(J, 1, name);
        if (slot == Slot::Missing) js_pushundefined(J);
        if (slot == Slot::Accessor) {
            kind = kAccessor;
            const char* marker = js_tostring(J, -1);
            StartLine(J, listing.vars, name);
            Try(J, [&] {
                listing.vars += " = ";
                listing.vars += marker;
            });
            js_pop(J, 1);
            return;
        }
    } else {
        js_getproperty(J, 1, name);
    }
    if (js_iscallable(J, -1)) {
        kind = kFunction;
        js_repr(J, -1);
        const std::string_view params = Parameters(js_tostring(J, -1));
        StartLine(J, listing.functions, name);
        Try(J, [&] {
            listing.functions += '(';
            AppendEscaped(listing.functions, params, Escape::LineBreaksOnly, kValueRoom);
            listing.functions += ')';
        });
        js_pop(J, 2);
        return;
    }
    StartLine(J, listing.vars, name);
    Try(J, [&] { listing.vars += " = "; });
    Walk walk{&listing.vars, {}, 0};
    if (!js_isobject(J, -1)) {
        const std::size_t start = listing.vars.size();
        PutPrimitive(J, walk);
        Shorten(J, listing.vars, start);
        js_pop(J, 1);
        return;
    }
    kind = kObject;
    PutKind(J, listing.vars, -1);
    StartLine(J, listing.objects, name);
    Try(J, [&] { listing.objects += " = "; });
    const std::size_t start = listing.objects.size();
    walk.out = &listing.objects;
    PutValue(J, walk);
    Shorten(J, listing.objects, start);
    js_pop(J, 1);
}

// Lists one global under protection: a value that cannot be shown shows as
// "(cannot be shown: <why>)" for that global alone.
void ListGlobalProtected(js_State* J, Interpreter::Listing& listing, const char* name) {
    const std::size_t vars = listing.vars.size();
    const std::size_t objects = listing.objects.size();
    const std::size_t functions = listing.functions.size();
    volatile int kind = kValue;
    if (ZAL_ENGINE_TRY(J)) {
        const char* why = js_isstring(J, -1) ? js_tostring(J, -1) : "an error";
        listing.vars.resize(vars);
        listing.objects.resize(objects);
        listing.functions.resize(functions);
        std::string& out = kind == kFunction ? listing.functions : listing.vars;
        Try(J, [&] {
            if (!out.empty()) out += "\r\n";
            AppendEscaped(out, name, Escape::Bare);
            out += kind == kFunction ? "(" : " = ";
            out += "(cannot be shown: ";
            AppendEscaped(out, why, Escape::Bare, kValueRoom);
            out += kind == kFunction ? "))" : ")";
            if (kind == kObject) {
                if (!listing.objects.empty()) listing.objects += "\r\n";
                AppendEscaped(listing.objects, name, Escape::Bare);
                listing.objects += " = (cannot be shown: ";
                AppendEscaped(listing.objects, why, Escape::Bare, kValueRoom);
                listing.objects += ")";
            }
        });
        js_pop(J, 1);
        return;
    }
    ListGlobal(J, listing, name, kind);
    js_endtry(J);
}

void ListGlobals(js_State* J, void* data) {
    const auto& job = *static_cast<const ListingJob*>(data);
    js_pushglobal(J);  // slot 1
    for (const std::size_t at : *job.order) {
        const char* name = job.names->c_str() + at;
        if (!Self(J).IsBuiltin(name)) ListGlobalProtected(J, *job.listing, name);
    }
    js_pushundefined(J);
}

// Line breaks (CR LF, LF or a lone CR) as CR LF.
std::string WithCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

// Splits at CR LF, LF or CR; empty pieces are dropped.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            if (i > start) lines.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

// Registers the trampoline that runs jobs; false when the engine cannot.
bool InstallTrampoline(js_State* J) {
    if (ZAL_ENGINE_TRY(J)) {
        js_pop(J, 1);
        return false;
    }
    // Two, so that a stack trace through the string form of a script's
    // value says where it was.
    js_newcfunction(J, Trampoline, "zal", 0);
    js_setregistry(J, kJobKey);
    js_newcfunction(J, Trampoline, "String", 1);
    js_setregistry(J, kStringJobKey);
    js_endtry(J);
    return true;
}

}  // namespace

Interpreter* Interpreter::Create() {
    auto* interpreter = new (std::nothrow) Interpreter();
    if (!interpreter) return nullptr;
    js_State* J = js_newstate(Allocate, &interpreter->heap_, 0);
    if (!J) {
        delete interpreter;
        return nullptr;
    }
    interpreter->J_ = J;
    js_setcontext(J, interpreter);
    js_setreport(J, zalref::Report);
    bool ready = InstallTrampoline(J) && interpreter->Protect(Setup, nullptr);
    interpreter->ClearStack();
    if (ready) {
        try {
            interpreter->builtins_ = interpreter->GlobalNames();
        } catch (...) {
            ready = false;
        }
    }
    if (!ready) {
        delete interpreter;
        return nullptr;
    }
    return interpreter;
}

Interpreter::Interpreter() : ZalInstance{nullptr} {}

Interpreter::~Interpreter() {
    if (J_) js_freestate(J_);
}

Interpreter::Job Interpreter::TakeJob() noexcept {
    const Job job = pending_;
    pending_ = {};
    return job;
}

bool Interpreter::Protect(void (*job)(js_State*, void*), void* data, int argIndex,
                          const char* trampoline) {
    pending_ = {job, data};
    js_getregistry(J_, trampoline ? trampoline : kJobKey);
    js_pushundefined(J_);
    if (argIndex != 0) js_copy(J_, argIndex < 0 ? argIndex - 2 : argIndex);
    return js_pcall(J_, argIndex != 0 ? 1 : 0) == 0;
}

void Interpreter::ClearStack() noexcept {
    const int top = js_gettop(J_);
    if (top > 0) js_pop(J_, top);
}

WideText Interpreter::Recover(Failure failure, bool run) noexcept {
    ClearStack();
    pending_ = {};
    listed_ = false;
    listing_ = Listing{};
    if (run) {
        fixedLog_ = failure == Failure::OutOfMemory ? kRunOutOfMemoryLog : kRunInternalLog;
        return failure == Failure::OutOfMemory ? kRunOutOfMemory : kRunInternal;
    }
    return failure == Failure::OutOfMemory ? kTextOutOfMemory : kTextInternal;
}

WideText Interpreter::Version() {
    char version[96];
    std::snprintf(version, sizeof version, "ZAL reference interpreter %s, MuJS %d.%d.%d",
                  ZAL_REFERENCE_VERSION, JS_VERSION_MAJOR, JS_VERSION_MINOR, JS_VERSION_PATCH);
    return Answer(version);
}

WideText Interpreter::RunText(WideText script, WideText params, ZalInt mode) {
    StartRun(params);
    std::size_t unpaired = 0;
    std::string source = ToEngine(text::View(script), &unpaired);
    if (unpaired > 0) {
        AppendLog("Note: the script text has " + std::to_string(unpaired) +
                  " unpaired surrogate(s), read as U+FFFD");
    }
    return Run(kTextChunk, std::move(source), mode);
}

WideText Interpreter::RunFile(WideText fileName, WideText params, ZalInt mode) {
    StartRun(params);
    std::string content;
    std::string why;
    if (!script_file::Read(text::View(fileName), kScriptFileLimit, content, why)) {
        const std::string message =
            "Cannot open script file \"" + text::ToUtf8(text::View(fileName)) + "\": " + why;
        AppendLog(message);
        return Answer(message);
    }
    if (content.starts_with("\xEF\xBB\xBF")) content.erase(0, 3);
    std::string source = ToEngine(text::FromUtf8(content));
    content = std::string();
    return Run(text::ToUtf8(text::View(fileName)), std::move(source), mode);
}

void Interpreter::StartRun(WideText params) {
    ClearStack();
    listed_ = false;
    listing_ = Listing{};
    fixedLog_ = nullptr;
    log_.clear();
    logLines_ = 0;
    printed_ = 0;
    logCut_ = false;
    heap_.refusedByLimit = false;
    heap_.refusedBySystem = false;
    params_ = SplitLines(ToEngine(text::View(params)));
    if (!Protect(SetScriptArgs, &params_)) TakeError();
    ClearStack();
}

WideText Interpreter::Run(const std::string& chunkName, std::string source, ZalInt mode) {
    // Loading and calling are protected calls of the engine's own, so that
    // no frame of this library shows in a script's stack trace.
    std::string result;
    if (js_ploadstring(J_, chunkName.c_str(), source.c_str()) != 0) {
        result = TakeError();
    } else if (mode != kCheckOnly) {
        js_pushundefined(J_);
        if (js_pcall(J_, 0) != 0) {
            result = TakeError();
        } else if (Protect(StringOf, nullptr, -1, kStringJobKey)) {
            result = js_tostring(J_, -1);
        } else {
            result = TakeError();
        }
    }
    ClearStack();
    source = std::string();
    if (heap_.refusedByLimit || heap_.refusedBySystem) js_gc(J_, 0);
    if (logCut_) {
        AppendLog("[log cut: it keeps " + std::to_string(kLogLimit) +
                  " bytes of output; the rest was dropped]");
    }
    return Answer(result);
}

std::string Interpreter::TakeError() {
    // The engine's own out-of-memory error is a plain string; when the
    // allocator refused memory in this run, it is told as such.
    const bool memory = (heap_.refusedByLimit || heap_.refusedBySystem) && js_isstring(J_, -1) &&
                        std::strcmp(js_tostring(J_, -1), kOutOfMemory) == 0;
    ErrorJob job;
    std::string text = "(an exception whose text cannot be shown)";
    if (memory) {
        text = "Error: out of memory";
        AppendLog("Uncaught " + text +
                  (heap_.refusedByLimit ? " (the script's memory reached its limit of " +
                                              std::to_string(heap_.limit >> 20) + " MiB)"
                                        : std::string(" (the system has no memory left)")));
    } else {
        if (Protect(ErrorText, &job, -1)) {
            text = job.text;
        } else {
            job.trace.clear();
        }
        AppendLog(WithCrLf("Uncaught " + text + job.trace));
    }
    ClearStack();
    return text;
}

std::vector<std::string> Interpreter::GlobalNames() {
    NamesJob job;
    const bool ok = Protect(CollectNames, &job);
    ClearStack();
    if (!ok) throw std::bad_alloc();
    std::vector<std::string> names;
    names.reserve(job.count);
    for (std::size_t at = 0; at < job.names.size(); at += names.back().size() + 1)
        names.emplace_back(job.names.c_str() + at);
    std::sort(names.begin(), names.end());
    return names;
}

bool Interpreter::IsBuiltin(std::string_view name) const noexcept {
    return std::binary_search(builtins_.begin(), builtins_.end(), name,
                              [](std::string_view a, std::string_view b) { return a < b; });
}

bool Interpreter::MayBeAccessor(std::string_view name) const noexcept {
    return checkAllGlobals_ || definedOnGlobal_.find(name) != definedOnGlobal_.end();
}

bool Interpreter::NoteDefinedOnGlobal(std::string_view name) noexcept {
    try {
        definedOnGlobal_.emplace(name);
        return true;
    } catch (...) {
        return false;
    }
}

const Interpreter::Listing& Interpreter::Globals() {
    if (listed_) return listing_;
    NamesJob names;
    bool ok = Protect(CollectNames, &names);
    ClearStack();
    if (!ok) throw std::bad_alloc();
    // The engine gives the names in its own order, sorted by character code
    // for an ordinary object; they are sorted here only when they are not.
    std::vector<std::size_t> order;
    order.reserve(names.count);
    for (std::size_t at = 0; at < names.names.size();
         at += std::strlen(names.names.c_str() + at) + 1)
        order.push_back(at);
    const auto before = [&names](std::size_t a, std::size_t b) {
        return std::strcmp(names.names.c_str() + a, names.names.c_str() + b) < 0;
    };
    if (!std::is_sorted(order.begin(), order.end(), before))
        std::sort(order.begin(), order.end(), before);
    listing_ = Listing{};
    ListingJob job{&listing_, &names.names, &order};
    ok = Protect(ListGlobals, &job);
    ClearStack();
    if (!ok) throw std::bad_alloc();
    listed_ = true;
    return listing_;
}

bool Interpreter::PrintLine(std::string_view line) noexcept {
    try {
        if (logCut_) return true;
        std::string text = WithCrLf(line);
        const std::size_t separator = logLines_ > 0 ? 2 : 0;
        const std::size_t room = kLogLimit - printed_;
        if (separator + text.size() > room) {
            logCut_ = true;
            if (room <= separator) return true;
            text.resize(CharBoundary(text, room - separator));
            if (text.ends_with('\r')) text.pop_back();
        }
        printed_ += separator + text.size();
        AppendLog(text);
        return true;
    } catch (...) {
        return false;
    }
}

bool Interpreter::Report(std::string_view message) noexcept {
    try {
        AppendLog(WithCrLf(message));
        return true;
    } catch (...) {
        return false;
    }
}

void Interpreter::AppendLog(std::string_view line) {
    if (logLines_++ > 0) log_ += "\r\n";
    log_ += line;
}

WideText Interpreter::Log() { return fixedLog_ ? fixedLog_ : Answer(log_); }

WideText Interpreter::VarStack() { return Answer(Globals().vars); }

WideText Interpreter::ObjectStack() { return Answer(Globals().objects); }

WideText Interpreter::FunctionStack() { return Answer(Globals().functions); }

WideText Interpreter::ParamStack() { return AnswerLines(params_); }

WideText Interpreter::Answer(std::string_view engineText) {
    answer_ = FromEngine(engineText);
    return answer_.c_str();
}

WideText Interpreter::AnswerLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) joined += "\r\n";
        joined += lines[i];
    }
    return Answer(joined);
}

}  // namespace zalref
