// QuickJS values written as the listings and print show them, without running
// any script code: no getter, setter, toString or Proxy trap is called.
//
// Kind: what the variable stack shows of an object (Array(3), Map(2),
// Uint8Array(4), Promise, a class instance by its class name, ...).
// Literal: the value on one line (strings quoted, objects and arrays written
// out, Map and Set with their entries), objects nested deeper than
// kListingDepth by their kind and an object inside itself as {} or [].
//
// The writers throw EngineFailure when the engine fails (it ran out of
// memory); the engine's exception is then taken and dropped.
#pragma once

#include <quickjs.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace zalref {

struct EngineFailure {};

class ValueWriter {
public:
    // Writes into `out`, which may grow by about `room` bytes per value
    // before the writer stops (std::string::npos: no bound).
    ValueWriter(JSContext* ctx, std::string& out, std::size_t room) noexcept
        : ctx_(ctx), out_(out), room_(room) {}

    void Kind(JSValueConst value);
    void Literal(JSValueConst value);
    // A primitive as written in a script; a string in quotes when `quoted`,
    // else as it is.
    void Primitive(JSValueConst value, bool quoted);

private:
    void Object(JSValueConst object);
    void Array(JSValueConst array);
    void Properties(JSValueConst object);
    void Collection(JSValueConst object, bool map);
    void TypedArray(JSValueConst object);
    void Error(JSValueConst object);
    void Function(JSValueConst function);
    void Member(JSValueConst object, JSAtom atom);
    void Put(std::string_view piece);
    void PutQuoted(std::string_view text);
    bool Full() const noexcept;

    JSContext* ctx_;
    std::string& out_;
    std::size_t room_;
    std::size_t start_ = 0;
    int depth_ = 0;
    JSValueConst ancestors_[16]{};
};

// Reads an object's own property without running code (the object is not a
// Proxy): a value is stored in *value (to be freed); Accessor* when it is a
// getter, a setter or both.
enum class Slot { Missing, Value, Getter, Setter, GetterSetter };
Slot ReadOwn(JSContext* ctx, JSValueConst object, JSAtom atom, JSValue* value);

// The text of an accessor's marker: "[getter]", "[setter]", "[getter/setter]".
std::string_view Marker(Slot slot) noexcept;

// A C string of the engine's, freed at the end of the scope.
class EngineString {
public:
    EngineString(JSContext* ctx, JSValueConst value) noexcept;
    ~EngineString();
    EngineString(const EngineString&) = delete;
    EngineString& operator=(const EngineString&) = delete;
    bool ok() const noexcept { return text_ != nullptr; }
    std::string_view view() const noexcept { return {text_, size_}; }

private:
    JSContext* ctx_;
    std::size_t size_ = 0;  // before text_: the conversion sets it
    const char* text_;
};

// A value freed at the end of the scope.
class Held {
public:
    Held(JSContext* ctx, JSValue value) noexcept : ctx_(ctx), value_(value) {}
    ~Held() { JS_FreeValue(ctx_, value_); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    JSValueConst get() const noexcept { return value_; }
    // Throws EngineFailure when the value is the engine's exception.
    JSValueConst checked() const;

private:
    JSContext* ctx_;
    JSValue value_;
};

// Drops the engine's pending exception and throws EngineFailure.
[[noreturn]] void Fail(JSContext* ctx);

}  // namespace zalref
