#include "reference/errors.h"

#include <string_view>

#include "reference/quickjs_internals.h"
#include "reference/values.h"

namespace zalref {
namespace {

constexpr char kNoText[] = "(an exception whose text cannot be shown)";

// "    at [text]:3:7" (the place the parser gave) as "[text]:3".
std::string PlaceOf(std::string_view stack) {
    std::string_view first = stack.substr(0, stack.find('\n'));
    const std::string_view lead = "    at ";
    if (!first.starts_with(lead)) return {};
    first.remove_prefix(lead.size());
    const std::size_t column = first.rfind(':');
    if (column == std::string_view::npos) return std::string(first);
    return std::string(first.substr(0, column));
}

std::string OwnText(JSContext* ctx, JSValueConst object, JSAtom atom) {
    JSValue value;
    const Slot slot = ReadOwn(ctx, object, atom, &value);
    if (slot != Slot::Value) return {};
    const Held held(ctx, value);
    if (!JS_IsString(value)) return {};
    const EngineString text(ctx, value);
    if (!text.ok()) Fail(ctx);
    return std::string(text.view());
}

}  // namespace

std::string LogTrace(std::string_view stack) {
    std::string out;
    std::size_t frames = 0, left = 0;
    while (!stack.empty()) {
        const std::size_t end = stack.find('\n');
        std::string_view line = stack.substr(0, end);
        stack = end == std::string_view::npos ? std::string_view() : stack.substr(end + 1);
        std::size_t spaces = 0;
        while (spaces < line.size() && line[spaces] == ' ') ++spaces;
        line.remove_prefix(spaces);
        if (line.empty()) continue;
        if (frames++ >= kTraceFrames) {
            ++left;
            continue;
        }
        out += "\r\n\t";
        out += line;
    }
    if (left > 0) out += "\r\n\t... " + std::to_string(left) + " more frames left out";
    return out;
}

std::string TraceOf(JSContext* ctx, JSValueConst error) {
    try {
        return LogTrace(OwnText(ctx, error, zal_atom_stack()));
    } catch (const EngineFailure&) {
        return {};
    }
}

Uncaught Describe(JSContext* ctx, JSValueConst thrown, bool compiling) {
    Uncaught uncaught;
    try {
        if (JS_IsError(ctx, thrown)) {
            if (compiling) {
                const std::string place = PlaceOf(OwnText(ctx, thrown, zal_atom_stack()));
                const std::string name = OwnText(ctx, thrown, zal_atom_name());
                uncaught.text = (name.empty() ? "SyntaxError" : name) + ": " + place + ": " +
                                OwnText(ctx, thrown, zal_atom_message());
                return uncaught;
            }
            uncaught.trace = TraceOf(ctx, thrown);
            const EngineString text(ctx, thrown);
            if (!text.ok()) Fail(ctx);
            uncaught.text = text.view();
            return uncaught;
        }
        if (JS_VALUE_GET_TAG(thrown) == JS_TAG_OBJECT ||
            JS_VALUE_GET_TAG(thrown) == JS_TAG_SYMBOL) {
            ValueWriter writer(ctx, uncaught.text, std::string::npos);
            writer.Literal(thrown);
            return uncaught;
        }
        ValueWriter writer(ctx, uncaught.text, std::string::npos);
        writer.Primitive(thrown, false);
    } catch (const EngineFailure&) {
        uncaught = Uncaught{kNoText, {}};
    }
    return uncaught;
}

}  // namespace zalref
