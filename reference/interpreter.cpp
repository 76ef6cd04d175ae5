#include "reference/interpreter.h"

#include <cstdio>
#include <new>

#include "platform/script_file.h"
#include "reference/engine_text.h"
#include "reference/errors.h"
#include "reference/listing_format.h"
#include "reference/quickjs_internals.h"
#include "reference/values.h"

namespace zalref {
namespace {

constexpr char kTextChunk[] = "[text]";

// Fixed answers for an operation that failed outside the engine.
constexpr WideChar kRunOutOfMemory[] = ZAL_WIDE("Error: out of memory");
constexpr WideChar kRunOutOfMemoryLog[] =
    ZAL_WIDE("Error: out of memory (the library could not get the memory this run needed)");
constexpr WideChar kRunInternal[] = ZAL_WIDE("Error: internal failure");
constexpr WideChar kRunInternalLog[] = ZAL_WIDE("Error: internal failure in the library");
constexpr WideChar kTextOutOfMemory[] = ZAL_WIDE("(cannot be shown: out of memory)");
constexpr WideChar kTextInternal[] = ZAL_WIDE("(cannot be shown: internal failure)");

// Whether the exception is the engine's out-of-memory error (or what it
// leaves when not even that could be made): asked only once the allocator
// refused memory in the run.
bool IsOutOfMemory(JSContext* ctx, JSValueConst thrown) {
    if (!JS_IsError(ctx, thrown)) return JS_VALUE_GET_TAG(thrown) != JS_TAG_OBJECT;
    try {
        JSValue value;
        const Slot slot = ReadOwn(ctx, thrown, zal_atom_message(), &value);
        if (slot != Slot::Value) return false;
        const Held held(ctx, value);
        const EngineString text(ctx, value);
        return !text.ok() || text.view() == "out of memory";
    } catch (const EngineFailure&) {
        return true;
    }
}

}  // namespace

Interpreter* Interpreter::Create() {
    auto* interpreter = new (std::nothrow) Interpreter();
    if (!interpreter) return nullptr;
    bool ready = interpreter->engine_.ok();
    if (ready) {
        try {
            JSContext* fresh = interpreter->engine_.NewContext({});
            ready = fresh != nullptr;
            if (fresh) {
                interpreter->ctx_ = fresh;
                interpreter->builtins_ = GlobalNames(fresh);
            }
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

Interpreter::Interpreter() : ZalInstance{nullptr}, engine_(*this) {}

Interpreter::~Interpreter() { EndContext(); }

void Interpreter::EndContext() noexcept {
    if (!ctx_) return;
    zal_drop_jobs(engine_.runtime());
    for (JSValue value : rejected_) JS_FreeValue(ctx_, value);
    rejected_.clear();
    JS_FreeContext(ctx_);
    ctx_ = nullptr;
    JS_RunGC(engine_.runtime());
}

WideText Interpreter::Recover(Failure failure, bool run) noexcept {
    engine_.EndRun();
    if (ctx_) JS_FreeValue(ctx_, JS_GetException(ctx_));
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
    std::snprintf(version, sizeof version, "ZAL reference interpreter %s, QuickJS %s",
                  ZAL_REFERENCE_VERSION, ZAL_QUICKJS_VERSION);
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
    std::string content;
    std::string why;
    if (!script_file::Read(text::View(fileName), kScriptFileLimit, content, why)) {
        const std::string message =
            "Cannot open script file \"" + text::ToUtf8(text::View(fileName)) + "\": " + why;
        AppendLog(message);
        return Answer(message);
    }
    if (content.starts_with("\xEF\xBB\xBF")) content.erase(0, 3);
    const std::string source = ToEngine(text::FromUtf8(content));
    content = std::string();
    return Run(text::ToUtf8(text::View(fileName)), source, mode);
}

void Interpreter::StartRun(WideText params) {
    EndContext();
    listed_ = false;
    listing_ = Listing{};
    fixedLog_ = nullptr;
    log_.clear();
    logLines_ = 0;
    printed_ = 0;
    logCut_ = false;
    params_ = SplitLines(ToEngine(text::View(params)));
    ctx_ = engine_.NewContext(params_);
    if (!ctx_) throw std::bad_alloc();
}

WideText Interpreter::Run(const std::string& chunkName, const std::string& source, ZalInt mode) {
    std::string result;
    stopReported_ = false;
    engine_.StartRun();
    // The engine reads the text up to its length; it wants a zero byte after.
    JSValue compiled = JS_Eval(ctx_, source.c_str(), source.size(), chunkName.c_str(),
                               JS_EVAL_TYPE_GLOBAL | JS_EVAL_FLAG_COMPILE_ONLY);
    if (JS_IsException(compiled)) {
        result = TakeError(true);
    } else if (mode == kCheckOnly) {
        JS_FreeValue(ctx_, compiled);
    } else {
        const JSValue value = JS_EvalFunction(ctx_, compiled);
        if (JS_IsException(value)) {
            result = TakeError(false);
        } else {
            const EngineString text(ctx_, value);
            JS_FreeValue(ctx_, value);
            result = text.ok() ? std::string(text.view()) : TakeError(false);
        }
        RunJobs(result);
        LogRejections(result);
    }
    engine_.EndRun();
    if (engine_.heap().refusedByLimit || engine_.heap().refusedBySystem)
        JS_RunGC(engine_.runtime());
    if (logCut_) {
        AppendLog("[log cut: it keeps " + std::to_string(kLogLimit) +
                  " bytes of output; the rest was dropped]");
    }
    return Answer(result);
}

// The promise jobs the script left run to the end. One that the time bound
// or the memory's end stopped makes that the run's result.
void Interpreter::RunJobs(std::string& result) {
    for (;;) {
        JSContext* job = nullptr;
        const int ran = JS_ExecutePendingJob(engine_.runtime(), &job);
        if (ran == 0) return;
        if (ran < 0) {
            std::string text = TakeError(false);
            if (engine_.Stopped()) {
                // The jobs left are not run: the run is over.
                zal_drop_jobs(engine_.runtime());
                result = std::move(text);
                return;
            }
        }
    }
}

void Interpreter::LogRejections(std::string& result) {
    // A job the time bound stopped inside a promise's reaction rejects the
    // promise it was to settle: the stop is reported as such, once.
    if (engine_.Stopped() && !stopReported_) {
        for (std::size_t i = 1; i < rejected_.size(); i += 2) {
            if (!JS_IsError(ctx_, rejected_[i])) continue;
            result = StopText();
            AppendLog("Uncaught " + result + TraceOf(ctx_, rejected_[i]));
            stopReported_ = true;
            break;
        }
    }
    for (std::size_t i = 1; i < rejected_.size() && !engine_.Stopped(); i += 2)
        AppendLog(WithCrLf("Uncaught (in promise) " + Describe(ctx_, rejected_[i], false).text));
    for (JSValue value : rejected_) JS_FreeValue(ctx_, value);
    rejected_.clear();
}

std::string Interpreter::StopText() const {
    return "Error: the script was stopped after " + std::to_string(engine_.RunSeconds()) + " s";
}

void Interpreter::Rejected(JSContext*, JSValueConst promise, JSValueConst reason,
                           bool handled) noexcept {
    // Kept in pairs: the promise, then its reason.
    if (handled) {
        for (std::size_t i = 0; i + 1 < rejected_.size(); i += 2) {
            if (JS_VALUE_GET_PTR(rejected_[i]) == JS_VALUE_GET_PTR(promise)) {
                JS_FreeValue(ctx_, rejected_[i]);
                JS_FreeValue(ctx_, rejected_[i + 1]);
                rejected_.erase(rejected_.begin() + static_cast<std::ptrdiff_t>(i),
                                rejected_.begin() + static_cast<std::ptrdiff_t>(i + 2));
                return;
            }
        }
        return;
    }
    try {
        rejected_.reserve(rejected_.size() + 2);
        rejected_.push_back(JS_DupValue(ctx_, promise));
        rejected_.push_back(JS_DupValue(ctx_, reason));
    } catch (...) {
    }
}

std::string Interpreter::TakeError(bool compiling) {
    const JSValue thrown = JS_GetException(ctx_);
    const Held held(ctx_, thrown);
    const Heap& heap = engine_.heap();
    std::string text;
    if (engine_.Stopped()) {
        text = StopText();
        if (!stopReported_) AppendLog("Uncaught " + text + TraceOf(ctx_, thrown));
        stopReported_ = true;
    } else if ((heap.refusedByLimit || heap.refusedBySystem) && IsOutOfMemory(ctx_, thrown)) {
        text = "Error: out of memory";
        AppendLog("Uncaught " + text +
                  (heap.refusedByLimit ? " (the script's memory reached its limit of " +
                                             std::to_string(heap.limit >> 20) + " MiB)"
                                       : std::string(" (the system has no memory left)")));
    } else {
        const Uncaught uncaught = Describe(ctx_, thrown, compiling);
        text = uncaught.text;
        AppendLog(WithCrLf("Uncaught " + text) + uncaught.trace);
    }
    return text;
}

const Listing& Interpreter::Globals() {
    if (listed_) return listing_;
    listing_ = Listing{};
    if (ctx_) listing_ = ListGlobals(ctx_, builtins_);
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

void Interpreter::AppendLog(std::string_view line) {
    if (logLines_++ > 0) log_ += "\r\n";
    log_ += line;
}

WideText Interpreter::Log() { return fixedLog_ ? fixedLog_ : Answer(log_); }

WideText Interpreter::VarStack() { return Answer(Globals().vars); }

WideText Interpreter::ObjectStack() { return Answer(Globals().objects); }

WideText Interpreter::FunctionStack() { return Answer(Globals().functions); }

WideText Interpreter::ParamStack() {
    std::string joined;
    for (std::size_t i = 0; i < params_.size(); ++i) {
        if (i > 0) joined += "\r\n";
        joined += params_[i];
    }
    return Answer(joined);
}

WideText Interpreter::Answer(std::string_view engineText) {
    answer_ = FromEngine(engineText);
    return answer_.c_str();
}

}  // namespace zalref
