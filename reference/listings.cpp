#include "reference/listings.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "reference/engine_text.h"
#include "reference/listing_format.h"
#include "reference/quickjs_internals.h"
#include "reference/values.h"

namespace zalref {
namespace {

struct Global {
    std::string name;
    JSAtom atom;
    bool lexical;
};

// The own string-keyed properties of `object`, appended to `out`.
bool AppendNames(JSContext* ctx, JSValueConst object, bool lexical, std::vector<Global>& out) {
    JSPropertyEnum* names = nullptr;
    std::uint32_t count = 0;
    if (JS_GetOwnPropertyNames(ctx, &names, &count, object, JS_GPN_STRING_MASK) < 0) {
        JS_FreeValue(ctx, JS_GetException(ctx));
        return false;
    }
    bool ok = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        const char* name = ok ? JS_AtomToCString(ctx, names[i].atom) : nullptr;
        if (!name) {
            ok = false;
            JS_FreeAtom(ctx, names[i].atom);
            continue;
        }
        try {
            out.push_back({name, names[i].atom, lexical});
        } catch (...) {
            ok = false;
            JS_FreeAtom(ctx, names[i].atom);
        }
        JS_FreeCString(ctx, name);
    }
    js_free(ctx, names);
    if (!ok) JS_FreeValue(ctx, JS_GetException(ctx));
    return ok;
}

void StartLine(std::string& out, std::string_view name) {
    if (!out.empty()) out += "\r\n";
    AppendEscaped(out, name, Escape::Bare);
}

// The lines of one global: the variable stack's and, for an object, the
// object stack's, or the function stack's.
void ListOne(JSContext* ctx, JSValueConst holder, const Global& global, Listing& listing,
             bool& isFunction, bool& isObject) {
    JSValue value;
    const Slot slot = ReadOwn(ctx, holder, global.atom, &value);
    if (slot == Slot::Missing) return;
    if (slot != Slot::Value) {
        StartLine(listing.vars, global.name);
        listing.vars += " = ";
        listing.vars += Marker(slot);
        return;
    }
    const Held held(ctx, value);
    if (JS_VALUE_GET_TAG(value) == JS_TAG_UNINITIALIZED) {
        // A let or const whose declaration the run did not reach.
        StartLine(listing.vars, global.name);
        listing.vars += " = (not initialised)";
        return;
    }
    if (JS_VALUE_GET_TAG(value) == JS_TAG_OBJECT && zal_kind(ctx, value) == ZAL_KIND_FUNCTION) {
        isFunction = true;
        const Held source(ctx, zal_function_source(ctx, value));
        const EngineString text(ctx, source.checked());
        if (!text.ok()) Fail(ctx);
        const Signature signature = ReadSignature(text.view());
        if (signature.isClass) {
            if (!listing.functions.empty()) listing.functions += "\r\n";
            listing.functions += "class ";
            AppendEscaped(listing.functions, global.name, Escape::Bare);
        } else {
            StartLine(listing.functions, global.name);
            listing.functions += '(';
            const std::size_t start = listing.functions.size();
            AppendEscaped(listing.functions, signature.params, Escape::LineBreaksOnly, kValueRoom);
            Shorten(listing.functions, start);
            listing.functions += ')';
        }
        return;
    }
    StartLine(listing.vars, global.name);
    listing.vars += " = ";
    std::size_t start = listing.vars.size();
    ValueWriter(ctx, listing.vars, kValueRoom).Kind(value);
    Shorten(listing.vars, start);
    if (JS_VALUE_GET_TAG(value) != JS_TAG_OBJECT) return;
    isObject = true;
    StartLine(listing.objects, global.name);
    listing.objects += " = ";
    start = listing.objects.size();
    ValueWriter(ctx, listing.objects, kValueRoom).Literal(value);
    Shorten(listing.objects, start);
}

// Lists one global; one that cannot be shown shows "(cannot be shown: ...)"
// in the listings it belongs in.
void ListProtected(JSContext* ctx, JSValueConst holder, const Global& global, Listing& listing) {
    const std::size_t vars = listing.vars.size();
    const std::size_t objects = listing.objects.size();
    const std::size_t functions = listing.functions.size();
    bool isFunction = false, isObject = false;
    try {
        ListOne(ctx, holder, global, listing, isFunction, isObject);
        return;
    } catch (const EngineFailure&) {
    } catch (const std::bad_alloc&) {
    }
    listing.vars.resize(vars);
    listing.objects.resize(objects);
    listing.functions.resize(functions);
    constexpr std::string_view why = "(cannot be shown: out of memory)";
    if (isFunction) {
        StartLine(listing.functions, global.name);
        listing.functions += "(";
        listing.functions += why;
        listing.functions += ")";
        return;
    }
    StartLine(listing.vars, global.name);
    listing.vars += " = ";
    listing.vars += why;
    if (isObject) {
        StartLine(listing.objects, global.name);
        listing.objects += " = ";
        listing.objects += why;
    }
}

struct Globals {
    JSContext* ctx;
    std::vector<Global> list;
    ~Globals() {
        for (const Global& global : list) JS_FreeAtom(ctx, global.atom);
    }
};

}  // namespace

std::vector<std::string> GlobalNames(JSContext* ctx) {
    const Held global(ctx, JS_GetGlobalObject(ctx));
    Globals names{ctx, {}};
    if (!AppendNames(ctx, global.get(), false, names.list)) throw std::bad_alloc();
    std::vector<std::string> sorted;
    sorted.reserve(names.list.size());
    for (const Global& name : names.list) sorted.push_back(name.name);
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

Listing ListGlobals(JSContext* ctx, const std::vector<std::string>& builtins) {
    const Held global(ctx, JS_GetGlobalObject(ctx));
    const Held lexicals(ctx, zal_global_lexicals(ctx));
    Globals globals{ctx, {}};
    if (!AppendNames(ctx, global.get(), false, globals.list) ||
        !AppendNames(ctx, lexicals.get(), true, globals.list))
        throw std::bad_alloc();
    std::stable_sort(globals.list.begin(), globals.list.end(),
                     [](const Global& a, const Global& b) { return NaturalLess(a.name, b.name); });
    Listing listing;
    for (const Global& one : globals.list) {
        if (!one.lexical && std::binary_search(builtins.begin(), builtins.end(), one.name))
            continue;
        ListProtected(ctx, one.lexical ? lexicals.get() : global.get(), one, listing);
    }
    return listing;
}

}  // namespace zalref
