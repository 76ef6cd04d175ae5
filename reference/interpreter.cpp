#include "reference/interpreter.h"

#include <mujs.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "reference/engine_text.h"

namespace zalref {
namespace {

// Engine errors unwind with longjmp, which must never cross a live C++ object.
// So every engine call that can throw runs inside a js_pcall of one of the
// plain C callbacks below, which touch only the engine's stack; C++ objects
// are made and changed only between protected calls.

constexpr const char kNamesKey[] = "zal.getOwnPropertyNames";
constexpr const char kTextChunk[] = "[text]";
constexpr std::size_t kShortText = 200;  // characters of a value in a listing

Interpreter& Self(js_State* J) { return *static_cast<Interpreter*>(js_getcontext(J)); }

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
    Self(J).PrintLine(js_tostring(J, -1));
    js_pushundefined(J);
}

void Report(js_State* J, const char* message) { Self(J).Report(message); }

// What every state gets before the first script: print, console and
// scriptArgs, and a private copy of Object.getOwnPropertyNames that scripts
// cannot replace.
void Setup(js_State* J) {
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
    js_getproperty(J, -1, "getOwnPropertyNames");
    js_setregistry(J, kNamesKey);
    js_pop(J, 1);
    js_pushundefined(J);
}

// The string form of argument 1.
void StringOf(js_State* J) { js_pushstring(J, js_tostring(J, 1)); }

// For a thrown value (argument 1): [its text, its stack trace or ""]. An
// Error's text is its string form and its trace the lines "\n\tat ..." that
// the engine gave it; another object is shown as a literal, anything else by
// its string form.
void ErrorText(js_State* J) {
    js_newarray(J);  // 2
    if (js_iserror(J, 1)) {
        // The trace first: js_tostring replaces the value on the stack.
        js_getproperty(J, 1, "stackTrace");
        if (js_isstring(J, -1)) {
            js_setindex(J, 2, 1);
        } else {
            js_pop(J, 1);
        }
        js_pushstring(J, js_tostring(J, 1));
        js_setindex(J, 2, 0);
    } else {
        if (js_isobject(J, 1) && !js_iscallable(J, 1)) {
            js_repr(J, 1);
        } else {
            js_pushstring(J, js_tostring(J, 1));
        }
        js_setindex(J, 2, 0);
    }
}

// Pushes the kind of the object at idx: "Array(3)", "Date", "Object", ...
void PushKind(js_State* J, int idx) {
    if (js_isarray(J, idx)) {
        char kind[32];
        std::snprintf(kind, sizeof kind, "Array(%d)", js_getlength(J, idx));
        js_pushstring(J, kind);
        return;
    }
    const char* kind = "Object";
    if (js_isdateobject(J, idx)) {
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
    js_pushstring(J, kind);
}

// For the global named by argument 1: [tag, value, detail] with tag "f" for a
// function (detail: its literal, with the parameters), "o" for an object
// (value: its kind, detail: its literal) and "v" for anything else (value: a
// string as it is, or the literal).
void Describe(js_State* J) {
    js_pushglobal(J);                         // 2
    js_getproperty(J, 2, js_tostring(J, 1));  // 3: the value
    js_newarray(J);                           // 4
    if (js_iscallable(J, 3)) {
        js_pushliteral(J, "f");
        js_setindex(J, 4, 0);
        js_pushliteral(J, "");
        js_setindex(J, 4, 1);
        js_repr(J, 3);
        js_setindex(J, 4, 2);
    } else if (js_isobject(J, 3)) {
        js_pushliteral(J, "o");
        js_setindex(J, 4, 0);
        PushKind(J, 3);
        js_setindex(J, 4, 1);
        js_repr(J, 3);
        js_setindex(J, 4, 2);
    } else {
        js_pushliteral(J, js_isstring(J, 3) ? "s" : "v");
        js_setindex(J, 4, 0);
        if (js_isstring(J, 3)) {
            js_copy(J, 3);
        } else {
            js_repr(J, 3);
        }
        js_setindex(J, 4, 1);
        js_pushliteral(J, "");
        js_setindex(J, 4, 2);
    }
}

// Sets scriptArgs to this run's parameters.
void SetScriptArgs(js_State* J) {
    js_newarray(J);
    const int count = js_getlength(J, 1);
    for (int i = 0; i < count; ++i) {
        js_getindex(J, 1, i);
        js_setindex(J, -2, i);
    }
    js_defglobal(J, "scriptArgs", JS_DONTENUM);
    js_pushundefined(J);
}

// Calls `function` with the value at `idx` as its one argument, protected;
// `name` is what stack traces call it. Leaves the function's result, or the
// error, on top; true on success.
bool CallWith(js_State* J, js_CFunction function, const char* name, int idx) {
    if (idx < 0) idx = js_gettop(J) + idx;
    js_newcfunction(J, function, name, 1);
    js_pushundefined(J);
    js_copy(J, idx);
    return js_pcall(J, 1) == 0;
}

// Element i of the array on top, as a string (the array is the engine's own,
// made by a callback above, so reading it cannot throw).
std::string Element(js_State* J, int i) {
    js_getindex(J, -1, i);
    std::string element = js_isundefined(J, -1) ? "" : js_tostring(J, -1);
    js_pop(J, 1);
    return element;
}

// At most kShortText characters, "..." marking a cut.
std::string Shorten(std::string text) {
    std::size_t chars = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        if (chars++ == kShortText) {
            text.resize(at);
            return text + "...";
        }
    }
    return text;
}

// A string value in double quotes, with quotes, backslashes and control
// characters escaped so that it stays on one line.
std::string Quote(std::string_view value) {
    std::string quoted = "\"";
    for (const char c : value) {
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\t':
                quoted += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
                    quoted += escaped;
                } else {
                    quoted += c;
                }
        }
    }
    return quoted + "\"";
}

// The parameter list of a function literal "function f(a, b) { ... }".
std::string Parameters(std::string_view literal) {
    const auto open = literal.find('(');
    const auto close = literal.find(')', open);
    if (open == std::string_view::npos || close == std::string_view::npos) return "";
    return std::string(literal.substr(open + 1, close - open - 1));
}

// Line breaks as CR LF.
std::string WithCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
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

// The whole file, or false and the reason.
bool ReadWholeFile(const std::string& name, std::string& content, std::string& why) {
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) {
        why = std::strerror(errno);
        return false;
    }
    char buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    if (failed) why = std::strerror(errno);
    std::fclose(file);
    return !failed;
}

}  // namespace

Interpreter* Interpreter::Create() {
    js_State* J = js_newstate(nullptr, nullptr, 0);
    if (!J) return nullptr;
    auto* interpreter = new Interpreter(J);
    js_newcfunction(J, Setup, "setup", 0);
    js_pushundefined(J);
    if (js_pcall(J, 0) != 0) {
        delete interpreter;
        return nullptr;
    }
    js_pop(J, 1);
    for (std::string& name : interpreter->GlobalNames())
        interpreter->builtins_.insert(std::move(name));
    return interpreter;
}

Interpreter::Interpreter(js_State* J) : ZalInstance{nullptr}, J_(J) {
    js_setcontext(J_, this);
    js_setreport(J_, zalref::Report);
}

Interpreter::~Interpreter() { js_freestate(J_); }

WideText Interpreter::Version() {
    char version[96];
    std::snprintf(version, sizeof version, "ZAL reference interpreter %s, MuJS %d.%d.%d",
                  ZAL_REFERENCE_VERSION, JS_VERSION_MAJOR, JS_VERSION_MINOR, JS_VERSION_PATCH);
    return Answer(version);
}

WideText Interpreter::RunText(WideText script, WideText params, ZalInt mode) {
    StartRun(params);
    std::size_t unpaired = 0;
    const std::string source = ToEngine(text::View(script), &unpaired);
    if (unpaired > 0) {
        AppendLog("Note: the script text has " + std::to_string(unpaired) +
                  " unpaired surrogate(s), read as U+FFFD");
    }
    return Run(kTextChunk, source, mode);
}

WideText Interpreter::RunFile(WideText fileName, WideText params, ZalInt mode) {
    StartRun(params);
    const std::string name = text::ToUtf8(text::View(fileName));
    std::string content;
    std::string why;
    if (!ReadWholeFile(name, content, why)) {
        const std::string message = "Cannot open script file \"" + name + "\": " + why;
        AppendLog(message);
        return Answer(message);
    }
    if (content.starts_with("\xEF\xBB\xBF")) content.erase(0, 3);
    return Run(name, ToEngine(text::FromUtf8(content)), mode);
}

void Interpreter::StartRun(WideText params) {
    log_.clear();
    logLines_ = 0;
    printed_ = 0;
    logCut_ = false;
    params_ = SplitLines(ToEngine(text::View(params)));
    js_newarray(J_);
    for (std::size_t i = 0; i < params_.size(); ++i) {
        js_pushstring(J_, params_[i].c_str());
        js_setindex(J_, -2, static_cast<int>(i));
    }
    if (CallWith(J_, SetScriptArgs, "scriptArgs", -1)) {
        js_pop(J_, 1);
    } else {
        TakeError();
    }
    js_pop(J_, 1);
}

WideText Interpreter::Run(const std::string& chunkName, const std::string& source, ZalInt mode) {
    const int base = js_gettop(J_);
    std::string result;
    if (js_ploadstring(J_, chunkName.c_str(), source.c_str()) != 0) {
        result = TakeError();
    } else if (mode != kCheckOnly) {
        js_pushundefined(J_);
        if (js_pcall(J_, 0) != 0) {
            result = TakeError();
        } else if (CallWith(J_, StringOf, "String", -1)) {
            result = js_tostring(J_, -1);
        } else {
            result = TakeError();
        }
    }
    js_pop(J_, js_gettop(J_) - base);
    if (logCut_) {
        AppendLog("[log cut: it keeps " + std::to_string(kLogLimit) +
                  " bytes of output; the rest was dropped]");
    }
    return Answer(result);
}

std::string Interpreter::TakeError() {
    std::string text = "(an exception whose text cannot be shown)";
    std::string trace;
    if (CallWith(J_, ErrorText, "ErrorText", -1)) {
        text = Element(J_, 0);
        trace = Element(J_, 1);
    }
    js_pop(J_, 2);
    AppendLog(WithCrLf("Uncaught " + text + trace));
    return text;
}

std::vector<std::string> Interpreter::GlobalNames() {
    std::vector<std::string> names;
    js_getregistry(J_, kNamesKey);
    js_pushundefined(J_);
    js_pushglobal(J_);
    if (js_pcall(J_, 1) == 0) {
        const int count = js_getlength(J_, -1);
        for (int i = 0; i < count; ++i) names.push_back(Element(J_, i));
    }
    js_pop(J_, 1);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<Interpreter::Global> Interpreter::Globals() {
    std::vector<Global> globals;
    std::vector<std::string> names = GlobalNames();
    for (std::string& name : names) {
        if (builtins_.contains(name)) continue;
        Global global;
        js_pushstring(J_, name.c_str());
        if (CallWith(J_, Describe, "Describe", -1)) {
            const std::string tag = Element(J_, 0);
            global.kind = tag == "f" ? Kind::Function : tag == "o" ? Kind::Object : Kind::Value;
            global.value = tag == "s" ? Quote(Element(J_, 1)) : Element(J_, 1);
            global.detail = Element(J_, 2);
        } else {
            global.value = "(cannot be shown: " + std::string(js_trystring(J_, -1, "?")) + ")";
        }
        js_pop(J_, 2);
        global.name = std::move(name);
        globals.push_back(std::move(global));
    }
    return globals;
}

void Interpreter::PrintLine(std::string_view line) {
    if (logCut_) return;
    std::string text = WithCrLf(line);
    const std::size_t separator = logLines_ > 0 ? 2 : 0;
    const std::size_t room = kLogLimit - printed_;
    if (separator + text.size() > room) {
        logCut_ = true;
        if (room <= separator) return;
        text.resize(CharBoundary(text, room - separator));
        if (text.ends_with('\r')) text.pop_back();
    }
    printed_ += separator + text.size();
    AppendLog(text);
}

void Interpreter::Report(std::string_view message) { AppendLog(WithCrLf(message)); }

void Interpreter::AppendLog(std::string_view line) {
    if (logLines_++ > 0) log_ += "\r\n";
    log_ += line;
}

WideText Interpreter::Log() { return Answer(log_); }

WideText Interpreter::VarStack() {
    std::vector<std::string> lines;
    for (const Global& global : Globals()) {
        if (global.kind != Kind::Function)
            lines.push_back(global.name + " = " + Shorten(global.value));
    }
    return AnswerLines(lines);
}

WideText Interpreter::ObjectStack() {
    std::vector<std::string> lines;
    for (const Global& global : Globals()) {
        if (global.kind == Kind::Object)
            lines.push_back(global.name + " = " + Shorten(global.detail));
    }
    return AnswerLines(lines);
}

WideText Interpreter::FunctionStack() {
    std::vector<std::string> lines;
    for (const Global& global : Globals()) {
        if (global.kind == Kind::Function)
            lines.push_back(global.name + "(" + Parameters(global.detail) + ")");
    }
    return AnswerLines(lines);
}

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
