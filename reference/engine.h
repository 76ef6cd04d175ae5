// The engine's plumbing: one QuickJS runtime over a counted heap, the bound on
// a run's time, the stack a run may take, and the contexts runs happen in,
// each with print, console and scriptArgs.
#pragma once

#include <quickjs.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zalref {

// The memory one interpreter may hold: the engine's heap, counted by its
// allocator. An allocation beyond it fails as if the system had no memory
// left, which ends the script with an out-of-memory error.
// (A build may set another, in MiB, with ZAL_REFERENCE_HEAP_MIB: the fuzz
// build keeps its scripts small.)
#ifndef ZAL_REFERENCE_HEAP_MIB
#define ZAL_REFERENCE_HEAP_MIB 512
#endif
inline constexpr std::size_t kHeapLimit = std::size_t{ZAL_REFERENCE_HEAP_MIB} << 20;

// The log keeps at most this many bytes of what a script prints (UTF-8);
// what comes after is dropped and a last line says so. A printed value is
// written no further than that.
inline constexpr std::size_t kLogLimit = std::size_t{16} << 20;

// How long a run may take, in seconds, unless ZAL_RUN_SECONDS says otherwise
// (0: no bound).
inline constexpr unsigned kDefaultRunSeconds = 60;

// The engine's heap, counted: the usable sizes of the blocks it holds.
struct Heap {
    std::size_t used = 0;
    std::size_t limit = kHeapLimit;
    bool refusedByLimit = false;   // an allocation failed at the limit
    bool refusedBySystem = false;  // the system had no memory to give
};

// What the functions a context gives scripts call back.
class Host {
public:
    // One line of print or console.log; false when memory ran out.
    virtual bool PrintLine(std::string_view line) noexcept = 0;
    // A promise was rejected with no handler (handled: it got one later).
    virtual void Rejected(JSContext* ctx, JSValueConst promise, JSValueConst reason,
                          bool handled) noexcept = 0;

protected:
    ~Host() = default;
};

class Engine {
public:
    Engine(Host& host);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    bool ok() const noexcept { return rt_ != nullptr; }
    JSRuntime* runtime() const noexcept { return rt_; }
    Heap& heap() noexcept { return heap_; }

    // A new context with print, console and scriptArgs (the given
    // parameters); null when memory ran out.
    JSContext* NewContext(const std::vector<std::string>& params);

    // Before a run: the stack it may take, from the calling thread's, and
    // the clock of its time bound. After it: whether the bound stopped it.
    void StartRun();
    void EndRun() noexcept;
    bool Stopped() const noexcept { return stopped_; }
    unsigned RunSeconds() const noexcept { return seconds_; }

private:
    static int Interrupt(JSRuntime* rt, void* opaque);
    static void Tracker(JSContext* ctx, JSValueConst promise, JSValueConst reason, JS_BOOL handled,
                        void* opaque);

    Host& host_;
    Heap heap_;
    JSRuntime* rt_ = nullptr;
    unsigned seconds_ = kDefaultRunSeconds;
    bool running_ = false;
    bool stopped_ = false;
    std::chrono::steady_clock::time_point deadline_;
};

}  // namespace zalref
