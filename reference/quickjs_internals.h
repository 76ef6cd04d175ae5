// What the library reads of QuickJS's own objects beyond its public API, so
// that the listings show a value without running any script code: an
// object's class, a Map's or Set's entries, the value inside a Date or a
// boxed primitive, a regular expression's source, a function's source text,
// a prototype and a constructor's name read from data properties only, and
// the global let/const/class bindings, which QuickJS keeps outside the global
// object with no public call to reach them. quickjs_internals.c implements
// them inside QuickJS's own unit.
#pragma once

#include <quickjs.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum ZalKind {
    ZAL_KIND_PLAIN,        // an ordinary object
    ZAL_KIND_ARRAY,        // an Array
    ZAL_KIND_FUNCTION,     // anything callable that is not a Proxy
    ZAL_KIND_ERROR,        // an Error of any type
    ZAL_KIND_DATE,         // a Date
    ZAL_KIND_REGEXP,       // a RegExp
    ZAL_KIND_MAP,          // a Map
    ZAL_KIND_SET,          // a Set
    ZAL_KIND_TYPED_ARRAY,  // Uint8Array and its kin
    ZAL_KIND_PROXY,        // a Proxy (whose traps are never run)
    ZAL_KIND_BOXED,        // a Boolean, Number, String, Symbol or BigInt object
    ZAL_KIND_OTHER         // any other class, shown by its class name
} ZalKind;

// The kind of an object (v must be an object).
ZalKind zal_kind(JSContext* ctx, JSValueConst v);

// The name of an object's class ("Map", "Uint8Array", "Promise", ...).
JSValue zal_class_name(JSContext* ctx, JSValueConst v);

// A Map's or Set's number of entries, a typed array's length; 0 otherwise.
uint32_t zal_length(JSValueConst v);

// A Map's entries as an array [key, value, key, value, ...], a Set's as
// [value, ...], at most `most` entries.
JSValue zal_collection_items(JSContext* ctx, JSValueConst v, uint32_t most);

// The primitive inside a Date (its time) or a boxed primitive.
JSValue zal_boxed_value(JSContext* ctx, JSValueConst v);

// A RegExp's source as a string; its flags, as a literal writes them, into
// flags (at least 16 bytes).
JSValue zal_regexp_source(JSContext* ctx, JSValueConst v, char* flags);

// A function's source text, as Function.prototype.toString gives it.
JSValue zal_function_source(JSContext* ctx, JSValueConst v);

// An object's prototype (null when it has none, or when it is a Proxy).
JSValue zal_prototype(JSContext* ctx, JSValueConst v);

// The name of the object's constructor, found as a data property
// "constructor" along its prototype chain (from its prototype on) whose own data property "name" is
// a string; undefined when there is none.
JSValue zal_constructor_name(JSContext* ctx, JSValueConst v);

// A symbol's description (a string), undefined for Symbol().
JSValue zal_symbol_description(JSContext* ctx, JSValueConst v);

// The first `most` code units of a string, without joining the whole of a
// string that concatenation made of pieces.
JSValue zal_string_head(JSContext* ctx, JSValueConst v, uint32_t most);

// Drops the promise jobs still pending, unrun (a run that was stopped leaves
// some; they must not outlive their context).
void zal_drop_jobs(JSRuntime* rt);

// Names QuickJS holds from its start (never freed, no lookup to make them).
JSAtom zal_atom_length(void);
JSAtom zal_atom_name(void);
JSAtom zal_atom_message(void);
JSAtom zal_atom_stack(void);

// The object that holds the global let, const and class bindings.
JSValue zal_global_lexicals(JSContext* ctx);

#ifdef __cplusplus
}
#endif
