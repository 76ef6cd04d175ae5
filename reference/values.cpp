#include "reference/values.h"

#include <cmath>
#include <cstdio>

#include "reference/engine_text.h"
#include "reference/listing_format.h"
#include "reference/quickjs_internals.h"

namespace zalref {
namespace {

// An atom of the engine's, freed at the end of the scope.
class Atom {
public:
    Atom(JSContext* ctx, std::uint32_t index) : ctx_(ctx), atom_(JS_NewAtomUInt32(ctx, index)) {
        if (atom_ == JS_ATOM_NULL) Fail(ctx);
    }
    ~Atom() { JS_FreeAtom(ctx_, atom_); }
    Atom(const Atom&) = delete;
    Atom& operator=(const Atom&) = delete;
    operator JSAtom() const noexcept { return atom_; }

private:
    JSContext* ctx_;
    JSAtom atom_;
};

bool IsObject(JSValueConst value) { return JS_VALUE_GET_TAG(value) == JS_TAG_OBJECT; }

// A data property's string value, or "" when it is missing or not a string.
std::string OwnString(JSContext* ctx, JSValueConst object, JSAtom atom) {
    JSValue value;
    if (ReadOwn(ctx, object, atom, &value) != Slot::Value) return {};
    const Held held(ctx, value);
    if (!JS_IsString(value)) return {};
    const EngineString text(ctx, value);
    if (!text.ok()) Fail(ctx);
    return std::string(text.view());
}

std::string ConstructorName(JSContext* ctx, JSValueConst object) {
    const Held name(ctx, zal_constructor_name(ctx, object));
    if (!JS_IsString(name.get())) return {};
    const EngineString text(ctx, name.get());
    if (!text.ok()) Fail(ctx);
    return std::string(text.view());
}

std::string ClassName(JSContext* ctx, JSValueConst object) {
    const Held name(ctx, zal_class_name(ctx, object));
    const EngineString text(ctx, name.checked());
    if (!text.ok()) Fail(ctx);
    return std::string(text.view());
}

std::uint32_t ArrayLength(JSContext* ctx, JSValueConst array) {
    JSValue value;
    if (ReadOwn(ctx, array, zal_atom_length(), &value) != Slot::Value) return 0;
    std::uint32_t length = 0;
    JS_ToUint32(ctx, &length, value);
    JS_FreeValue(ctx, value);
    return length;
}

}  // namespace

[[noreturn]] void Fail(JSContext* ctx) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    throw EngineFailure{};
}

JSValueConst Held::checked() const {
    if (JS_IsException(value_)) Fail(ctx_);
    return value_;
}

EngineString::EngineString(JSContext* ctx, JSValueConst value) noexcept
    : ctx_(ctx), size_(0), text_(JS_ToCStringLen(ctx, &size_, value)) {}

EngineString::~EngineString() {
    if (text_) JS_FreeCString(ctx_, text_);
}

Slot ReadOwn(JSContext* ctx, JSValueConst object, JSAtom atom, JSValue* value) {
    JSPropertyDescriptor desc;
    const int found = JS_GetOwnProperty(ctx, &desc, object, atom);
    if (found < 0) Fail(ctx);
    if (found == 0) return Slot::Missing;
    if (!(desc.flags & JS_PROP_GETSET)) {
        JS_FreeValue(ctx, desc.getter);
        JS_FreeValue(ctx, desc.setter);
        *value = desc.value;
        return Slot::Value;
    }
    const bool getter = !JS_IsUndefined(desc.getter);
    const bool setter = !JS_IsUndefined(desc.setter);
    JS_FreeValue(ctx, desc.getter);
    JS_FreeValue(ctx, desc.setter);
    JS_FreeValue(ctx, desc.value);
    return getter && setter ? Slot::GetterSetter : getter ? Slot::Getter : Slot::Setter;
}

std::string_view Marker(Slot slot) noexcept {
    switch (slot) {
        case Slot::Getter:
            return "[getter]";
        case Slot::Setter:
            return "[setter]";
        case Slot::GetterSetter:
            return "[getter/setter]";
        default:
            return "undefined";
    }
}

bool ValueWriter::Full() const noexcept {
    return room_ != std::string::npos && out_.size() - start_ > room_;
}

void ValueWriter::Put(std::string_view piece) { out_.append(piece); }

void ValueWriter::PutQuoted(std::string_view text) {
    AppendEscaped(out_, text, Escape::Quoted,
                  room_ == std::string::npos ? std::string::npos : room_);
}

void ValueWriter::Primitive(JSValueConst value, bool quoted) {
    switch (JS_VALUE_GET_NORM_TAG(value)) {
        case JS_TAG_UNDEFINED:
            Put("undefined");
            return;
        case JS_TAG_NULL:
            Put("null");
            return;
        case JS_TAG_BOOL:
            Put(JS_VALUE_GET_BOOL(value) ? "true" : "false");
            return;
        case JS_TAG_SYMBOL: {
            const Held description(ctx_, zal_symbol_description(ctx_, value));
            Put("Symbol(");
            if (JS_IsString(description.get())) {
                const EngineString text(ctx_, description.get());
                if (!text.ok()) Fail(ctx_);
                AppendEscaped(out_, text.view(), Escape::Bare, room_);
            }
            Put(")");
            return;
        }
        case JS_TAG_FLOAT64: {
            const double number = JS_VALUE_GET_FLOAT64(value);
            if (number == 0 && std::signbit(number)) {
                Put("-0");
                return;
            }
            break;
        }
        default:
            break;
    }
    if (JS_IsString(value) && room_ != std::string::npos) {
        // Only as much as the room shows is converted.
        const Held head(ctx_, zal_string_head(ctx_, value, static_cast<std::uint32_t>(room_)));
        const EngineString text(ctx_, head.checked());
        if (!text.ok()) Fail(ctx_);
        if (quoted) {
            PutQuoted(text.view());
        } else {
            Put(text.view());
        }
        return;
    }
    const EngineString text(ctx_, value);
    if (!text.ok()) Fail(ctx_);
    if (JS_IsString(value)) {
        if (quoted) {
            PutQuoted(text.view());
        } else {
            Put(text.view());
        }
        return;
    }
    Put(text.view());
    if (JS_IsBigInt(ctx_, value)) Put("n");
}

void ValueWriter::Kind(JSValueConst value) {
    if (!IsObject(value)) {
        Primitive(value, true);
        return;
    }
    char count[48];
    switch (zal_kind(ctx_, value)) {
        case ZAL_KIND_ARRAY:
            std::snprintf(count, sizeof count, "Array(%u)", ArrayLength(ctx_, value));
            Put(count);
            return;
        case ZAL_KIND_MAP:
        case ZAL_KIND_SET:
        case ZAL_KIND_TYPED_ARRAY:
            Put(ClassName(ctx_, value));
            std::snprintf(count, sizeof count, "(%u)", zal_length(value));
            Put(count);
            return;
        case ZAL_KIND_ERROR: {
            const std::string name = ConstructorName(ctx_, value);
            Put(name.empty() ? "Error" : name);
            return;
        }
        case ZAL_KIND_FUNCTION:
            Function(value);
            return;
        case ZAL_KIND_PLAIN: {
            const std::string name = ConstructorName(ctx_, value);
            Put(name.empty() ? "Object" : name);
            return;
        }
        case ZAL_KIND_PROXY:
            Put("Proxy");
            return;
        default:
            Put(ClassName(ctx_, value));
            return;
    }
}

void ValueWriter::Literal(JSValueConst value) {
    if (depth_ == 0) start_ = out_.size();
    if (Full()) return;
    if (!IsObject(value)) {
        Primitive(value, true);
        return;
    }
    const ZalKind kind = zal_kind(ctx_, value);
    const bool nests = kind == ZAL_KIND_PLAIN || kind == ZAL_KIND_ARRAY || kind == ZAL_KIND_MAP ||
                       kind == ZAL_KIND_SET || kind == ZAL_KIND_TYPED_ARRAY ||
                       kind == ZAL_KIND_ERROR;
    if (!nests) {
        Object(value);
        return;
    }
    for (int i = 0; i < depth_; ++i) {
        if (JS_VALUE_GET_PTR(ancestors_[i]) == JS_VALUE_GET_PTR(value)) {
            Put(kind == ZAL_KIND_ARRAY ? "[]" : "{}");
            return;
        }
    }
    if (depth_ >= kListingDepth) {
        Kind(value);
        return;
    }
    ancestors_[depth_++] = value;
    try {
        Object(value);
    } catch (...) {
        --depth_;
        throw;
    }
    --depth_;
}

void ValueWriter::Object(JSValueConst object) {
    switch (zal_kind(ctx_, object)) {
        case ZAL_KIND_ARRAY:
            Array(object);
            return;
        case ZAL_KIND_PLAIN: {
            const std::string name = ConstructorName(ctx_, object);
            if (!name.empty() && name != "Object") {
                AppendEscaped(out_, name, Escape::Bare, room_);
                Put(" ");
            }
            Properties(object);
            return;
        }
        case ZAL_KIND_MAP:
            Collection(object, true);
            return;
        case ZAL_KIND_SET:
            Collection(object, false);
            return;
        case ZAL_KIND_TYPED_ARRAY:
            TypedArray(object);
            return;
        case ZAL_KIND_ERROR:
            Error(object);
            return;
        case ZAL_KIND_FUNCTION:
            Function(object);
            return;
        case ZAL_KIND_DATE: {
            const Held time(ctx_, zal_boxed_value(ctx_, object));
            Put("(new Date(");
            Primitive(time.get(), true);
            Put("))");
            return;
        }
        case ZAL_KIND_REGEXP: {
            char flags[16];
            const Held source(ctx_, zal_regexp_source(ctx_, object, flags));
            const EngineString text(ctx_, source.get());
            if (!text.ok()) Fail(ctx_);
            Put("/");
            AppendEscaped(out_, text.view(), Escape::LineBreaksOnly, room_);
            Put("/");
            Put(flags);
            return;
        }
        case ZAL_KIND_BOXED: {
            const Held inner(ctx_, zal_boxed_value(ctx_, object));
            const int tag = JS_VALUE_GET_NORM_TAG(inner.get());
            const bool constructed = tag != JS_TAG_SYMBOL && !JS_IsBigInt(ctx_, inner.get());
            if (constructed) {
                Put("(new ");
                Put(ClassName(ctx_, object));
                Put("(");
            } else {
                Put("Object(");
            }
            Primitive(inner.get(), true);
            Put(constructed ? "))" : ")");
            return;
        }
        default:
            Kind(object);
            return;
    }
}

void ValueWriter::Member(JSValueConst object, JSAtom atom) {
    JSValue value;
    const Slot slot = ReadOwn(ctx_, object, atom, &value);
    if (slot != Slot::Value) {
        Put(Marker(slot));
        return;
    }
    const Held held(ctx_, value);
    Literal(value);
}

void ValueWriter::Array(JSValueConst array) {
    const std::uint32_t length = ArrayLength(ctx_, array);
    Put("[");
    for (std::uint32_t i = 0; i < length && !Full(); ++i) {
        if (i > 0) Put(", ");
        const Atom index(ctx_, i);
        Member(array, index);
    }
    Put("]");
}

void ValueWriter::Properties(JSValueConst object) {
    JSPropertyEnum* names = nullptr;
    std::uint32_t count = 0;
    if (JS_GetOwnPropertyNames(ctx_, &names, &count, object,
                               JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0)
        Fail(ctx_);
    struct Names {
        JSContext* ctx;
        JSPropertyEnum* names;
        std::uint32_t count;
        ~Names() {
            for (std::uint32_t i = 0; i < count; ++i) JS_FreeAtom(ctx, names[i].atom);
            js_free(ctx, names);
        }
    } owned{ctx_, names, count};
    Put("{");
    for (std::uint32_t i = 0; i < count && !Full(); ++i) {
        if (i > 0) Put(", ");
        const char* name = JS_AtomToCString(ctx_, names[i].atom);
        if (!name) Fail(ctx_);
        const std::string_view key(name);
        if (IsPlainKey(key)) {
            Put(key);
        } else {
            PutQuoted(key);
        }
        JS_FreeCString(ctx_, name);
        Put(": ");
        Member(object, names[i].atom);
    }
    Put("}");
}

void ValueWriter::Collection(JSValueConst object, bool map) {
    Kind(object);
    const std::uint32_t most = static_cast<std::uint32_t>(kShortText);
    const Held items(ctx_, zal_collection_items(ctx_, object, most));
    const std::uint32_t length = ArrayLength(ctx_, items.checked());
    Put(" {");
    for (std::uint32_t i = 0; i < length && !Full(); i += map ? 2 : 1) {
        if (i > 0) Put(", ");
        const Held key(ctx_, JS_GetPropertyUint32(ctx_, items.get(), i));
        Literal(key.checked());
        if (map) {
            Put(" => ");
            const Held value(ctx_, JS_GetPropertyUint32(ctx_, items.get(), i + 1));
            Literal(value.checked());
        }
    }
    Put("}");
}

void ValueWriter::TypedArray(JSValueConst object) {
    Kind(object);
    const std::uint32_t length = zal_length(object);
    Put(" [");
    for (std::uint32_t i = 0; i < length && !Full(); ++i) {
        if (i > 0) Put(", ");
        const Held element(ctx_, JS_GetPropertyUint32(ctx_, object, i));
        Primitive(element.checked(), true);
    }
    Put("]");
}

// An Error as a script would make it: (new TypeError("message")).
void ValueWriter::Error(JSValueConst object) {
    Put("(new ");
    Kind(object);
    Put("(");
    JSValue value;
    const Slot slot = ReadOwn(ctx_, object, zal_atom_message(), &value);
    if (slot == Slot::Value) {
        const Held held(ctx_, value);
        Literal(value);
    } else if (slot != Slot::Missing) {
        Put(Marker(slot));
    }
    Put("))");
}

// A function by its name: "function square(n)", "class Shape".
void ValueWriter::Function(JSValueConst function) {
    const Held source(ctx_, zal_function_source(ctx_, function));
    const EngineString text(ctx_, source.checked());
    if (!text.ok()) Fail(ctx_);
    const Signature signature = ReadSignature(text.view());
    const std::string name = OwnString(ctx_, function, zal_atom_name());
    Put(signature.isClass ? "class" : "function");
    if (!name.empty()) {
        Put(" ");
        AppendEscaped(out_, name, Escape::Bare, room_);
    }
    if (!signature.isClass) {
        Put("(");
        AppendEscaped(out_, signature.params, Escape::LineBreaksOnly, room_);
        Put(")");
    }
}

}  // namespace zalref
