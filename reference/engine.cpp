#include "reference/engine.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/heap.h"
#include "platform/stack.h"
#include "reference/engine_text.h"
#include "reference/values.h"

namespace zalref {
namespace {

// The engine's allocator, counted against the heap's limit. The count is of
// the blocks' usable sizes, as the C runtime reports them, so that a block
// carries nothing beyond what the runtime itself puts around it. A block is
// refused when what it asks for would take the count past the limit; the
// runtime's rounding on top of the request (a few bytes, or less than a page
// for the largest blocks) is counted once the block is had, so the count can
// pass the limit by that much. Out-of-memory is decided from this count, not
// from the engine's error, which may itself have found no memory.
//
// Once a block was refused at the limit, the engine may take up to
// kHeadroom more in that run: QuickJS's own handling of the failure (the
// error and its trace) then finds the memory it needs, as some of its paths
// do not survive a second failure while they handle the first.
Heap& Counted(JSMallocState* state) { return *static_cast<Heap*>(state->opaque); }

constexpr std::size_t kHeadroom = std::size_t{4} << 20;

void* Grow(JSMallocState* state, void* block, std::size_t size) {
    Heap& heap = Counted(state);
    const std::size_t old = heap::BlockSize(block);
    const std::size_t limit = heap.limit + (heap.refusedByLimit ? kHeadroom : 0);
    if (size > old && heap.used - old + size > limit) {
        heap.refusedByLimit = true;
        return nullptr;
    }
    void* grown = std::realloc(block, size);
    if (!grown) {
        heap.refusedBySystem = true;
        return nullptr;
    }
    heap.used = heap.used - old + heap::BlockSize(grown);
    return grown;
}

void* Allocate(JSMallocState* state, std::size_t size) {
    return Grow(state, nullptr, size == 0 ? 1 : size);
}

void Free(JSMallocState* state, void* block) {
    if (!block) return;
    Counted(state).used -= heap::BlockSize(block);
    std::free(block);
}

void* Reallocate(JSMallocState* state, void* block, std::size_t size) {
    if (size == 0) {
        Free(state, block);
        return nullptr;
    }
    return Grow(state, block, size);
}

std::size_t UsableSize(const void* block) { return heap::BlockSize(const_cast<void*>(block)); }

const JSMallocFunctions kAllocator = {Allocate, Free, Reallocate, UsableSize};

// The bound's seconds from ZAL_RUN_SECONDS: a whole number, 0 for none; the
// default when it is unset or not a number.
unsigned RunSecondsFromEnvironment() {
    const char* given = std::getenv("ZAL_RUN_SECONDS");
    if (!given || !*given) return kDefaultRunSeconds;
    char* end = nullptr;
    const unsigned long seconds = std::strtoul(given, &end, 10);
    if (*end != '\0' || seconds > 1'000'000'000UL) return kDefaultRunSeconds;
    return static_cast<unsigned>(seconds);
}

// The stack a run leaves for the engine's own C frames between its checks
// (the parser's, the regular expression matcher's, the library's listings)
// and for the system's handling at the stack's end: a quarter of what is
// left, at most kStackMargin. A thread whose stack is not known gets
// kUnknownStack.
constexpr std::size_t kStackMargin = 128 * 1024;
constexpr std::size_t kUnknownStack = 256 * 1024;

Host& HostOf(JSContext* ctx) { return *static_cast<Host*>(JS_GetContextOpaque(ctx)); }

// print(...) and console.log(...): the arguments separated by spaces, each a
// string as it is and any other value as the object stack writes it, as one
// line of the log.
JSValue Print(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    try {
        std::string line;
        ValueWriter writer(ctx, line, kLogLimit);
        for (int i = 0; i < argc; ++i) {
            if (i > 0) line += ' ';
            if (JS_IsString(argv[i])) {
                writer.Primitive(argv[i], false);
            } else {
                writer.Literal(argv[i]);
            }
        }
        if (!HostOf(ctx).PrintLine(line)) return JS_ThrowOutOfMemory(ctx);
        return JS_UNDEFINED;
    } catch (...) {
        return JS_ThrowOutOfMemory(ctx);
    }
}

bool Define(JSContext* ctx, JSValueConst object, const char* name, JSValue value) {
    return JS_DefinePropertyValueStr(ctx, object, name, value,
                                     JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) >= 0;
}

}  // namespace

Engine::Engine(Host& host) : host_(host), seconds_(RunSecondsFromEnvironment()) {
    rt_ = JS_NewRuntime2(&kAllocator, &heap_);
    if (!rt_) return;
    JS_SetInterruptHandler(rt_, Interrupt, this);
    JS_SetHostPromiseRejectionTracker(rt_, Tracker, this);
}

Engine::~Engine() {
    if (rt_) JS_FreeRuntime(rt_);
}

JSContext* Engine::NewContext(const std::vector<std::string>& params) {
    JSContext* ctx = JS_NewContext(rt_);
    if (!ctx) return nullptr;
    JS_SetContextOpaque(ctx, &host_);
    const JSValue global = JS_GetGlobalObject(ctx);
    bool ready = Define(ctx, global, "print", JS_NewCFunction(ctx, Print, "print", 0));
    const JSValue console = JS_NewObject(ctx);
    for (const char* name : {"log", "info", "warn", "error", "debug"})
        ready = ready && Define(ctx, console, name, JS_NewCFunction(ctx, Print, name, 0));
    ready = Define(ctx, global, "console", console) && ready;
    const JSValue args = JS_NewArray(ctx);
    for (std::size_t i = 0; ready && i < params.size(); ++i) {
        ready = JS_SetPropertyUint32(ctx, args, static_cast<std::uint32_t>(i),
                                     JS_NewStringLen(ctx, params[i].data(), params[i].size())) >= 0;
    }
    ready = Define(ctx, global, "scriptArgs", args) && ready;
    JS_FreeValue(ctx, global);
    if (!ready) {
        JS_FreeValue(ctx, JS_GetException(ctx));
        JS_FreeContext(ctx);
        return nullptr;
    }
    return ctx;
}

void Engine::StartRun() {
    heap_.refusedByLimit = false;
    heap_.refusedBySystem = false;
    stopped_ = false;
    JS_UpdateStackTop(rt_);
    const std::size_t room = stack::RoomLeft();
    const std::size_t margin = std::min(room / 4, kStackMargin);
    JS_SetMaxStackSize(rt_, room > 0 ? room - margin : kUnknownStack);
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds_);
    running_ = seconds_ > 0;
}

void Engine::EndRun() noexcept { running_ = false; }

int Engine::Interrupt(JSRuntime*, void* opaque) {
    auto& engine = *static_cast<Engine*>(opaque);
    if (!engine.running_) return 0;
    if (engine.stopped_ || std::chrono::steady_clock::now() >= engine.deadline_) {
        engine.stopped_ = true;
        return 1;
    }
    return 0;
}

void Engine::Tracker(JSContext* ctx, JSValueConst promise, JSValueConst reason, JS_BOOL handled,
                     void* opaque) {
    static_cast<Engine*>(opaque)->host_.Rejected(ctx, promise, reason, handled != 0);
}

}  // namespace zalref
