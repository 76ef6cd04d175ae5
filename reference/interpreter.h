// The project's own interpreter library: the operations of ZAL_INTERFACE over
// one MuJS interpreter state.
//
// One Interpreter lives from GetZALInterface to FreeZALInterface, and with it
// one js_State, so that what a script defines stays for the next run. Every
// returned text is kept in the Interpreter and stays valid until the next
// call of any operation.
//
// The operations may throw std::bad_alloc; the exported entry points catch it
// (see exports.cpp) and answer through Recover. Engine errors never leave the
// engine: every engine call that can fail runs inside a protected call.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/interface.h"
#include "platform/text.h"

struct js_State;

namespace zalref {

// The log keeps at most this many bytes of what a script prints (UTF-8, the
// engine's own encoding); what comes after is dropped and a last line says so.
inline constexpr std::size_t kLogLimit = std::size_t{16} << 20;

// The memory one interpreter state may hold: the engine's heap, counted by
// its allocator. An allocation beyond it fails as if the system had no memory
// left, which ends the script with an out-of-memory error.
// (A build may set another, in MiB, with ZAL_REFERENCE_HEAP_MIB: the fuzz
// build keeps its scripts small.)
#ifndef ZAL_REFERENCE_HEAP_MIB
#define ZAL_REFERENCE_HEAP_MIB 512
#endif
inline constexpr std::size_t kHeapLimit = std::size_t{ZAL_REFERENCE_HEAP_MIB} << 20;

// RunFile reads script files up to this size.
inline constexpr std::size_t kScriptFileLimit = std::size_t{256} << 20;

// A value in a listing is cut to this many characters ("..." marks the cut),
// and objects nested deeper than kListingDepth show by their kind.
inline constexpr std::size_t kShortText = 200;
inline constexpr int kListingDepth = 10;

// The run operations' third argument: kCheckOnly translates the script and
// reports syntax errors without running it; any other value runs it.
inline constexpr ZalInt kCheckOnly = 0;

// The engine's heap, counted. Lives longer than the js_State it serves.
struct Heap {
    std::size_t used = 0;  // the usable sizes of the blocks the engine holds
    std::size_t limit = kHeapLimit;
    bool refusedByLimit = false;   // an allocation failed at the limit
    bool refusedBySystem = false;  // the system had no memory to give
};

class Interpreter : public ZalInstance {
public:
    // Null when the engine cannot start.
    static Interpreter* Create();
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    WideText Version();
    WideText RunText(WideText script, WideText params, ZalInt mode);
    WideText RunFile(WideText fileName, WideText params, ZalInt mode);
    WideText Log();
    WideText VarStack();
    WideText ObjectStack();
    WideText FunctionStack();
    WideText ParamStack();

    // What an operation answers when it ended with a C++ exception (memory
    // ran out, or anything else): a fixed text, with the log saying so for a
    // run. The state stays usable for the next operation.
    enum class Failure { OutOfMemory, Internal };
    WideText Recover(Failure failure, bool run) noexcept;

    // For the engine's callbacks. Each answers false when memory ran out.
    bool PrintLine(std::string_view line) noexcept;
    // The library could not get memory for the engine's work.
    void NoteOutOfMemory() noexcept { heap_.refusedBySystem = true; }
    bool Report(std::string_view message) noexcept;
    // Object.defineProperty and Object.defineProperties on the global object:
    // the names that may now be accessors.
    bool NoteDefinedOnGlobal(std::string_view name) noexcept;
    void NoteManyDefinedOnGlobal() noexcept { checkAllGlobals_ = true; }

    // A piece of engine work to run protected, for the trampoline.
    struct Job {
        void (*run)(js_State* J, void* data) = nullptr;
        void* data = nullptr;
    };
    Job TakeJob() noexcept;

    // For the listing's engine work.
    struct Listing {
        std::string vars;
        std::string objects;
        std::string functions;
    };
    bool IsBuiltin(std::string_view name) const noexcept;
    bool MayBeAccessor(std::string_view name) const noexcept;

private:
    Interpreter();
    void StartRun(WideText params);
    WideText Run(const std::string& chunkName, std::string source, ZalInt mode);
    // Runs job(J, data) inside a protected call, with the value at argIndex
    // (when not 0) as its argument, through the named trampoline. True when it returned; its
    // result, or the error, is then on top of the stack.
    bool Protect(void (*job)(js_State*, void*), void* data, int argIndex = 0,
                 const char* trampoline = nullptr);
    // Empties the engine's stack.
    void ClearStack() noexcept;
    // Pops the error on top of the engine's stack: logs it and returns its text.
    std::string TakeError();
    // The global object's own property names, sorted by character code.
    std::vector<std::string> GlobalNames();
    // Builds the three global listings once after each run.
    const Listing& Globals();
    void AppendLog(std::string_view line);
    WideText Answer(std::string_view engineText);
    WideText AnswerLines(const std::vector<std::string>& lines);

    Heap heap_;
    js_State* J_ = nullptr;
    Job pending_;
    std::vector<std::string> builtins_;  // sorted: global names the engine and this library define
    std::set<std::string, std::less<>> definedOnGlobal_;
    bool checkAllGlobals_ = false;
    Listing listing_;
    bool listed_ = false;          // listing_ is that of the state as it is
    std::string log_;              // the last run's log, CR LF between lines
    WideText fixedLog_ = nullptr;  // a fixed log text after a failed operation
    std::size_t logLines_ = 0;
    std::size_t printed_ = 0;  // bytes of printed output in log_
    bool logCut_ = false;
    std::vector<std::string> params_;  // the last run's parameters
    text::WideString answer_;          // the last text handed out
};

}  // namespace zalref
