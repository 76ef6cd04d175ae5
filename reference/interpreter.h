// The project's own interpreter library: the operations of ZAL_INTERFACE over
// QuickJS.
//
// One Interpreter lives from GetZALInterface to FreeZALInterface, and with it
// one QuickJS runtime (its heap counted against one limit). Each run starts in
// a fresh context, so that running a script twice gives the second run what
// the first gave; the context stays after the run for its listings. Every
// returned text is kept in the Interpreter and stays valid until the next
// call of any operation.
//
// The operations may throw std::bad_alloc; the exported entry points catch it
// (see exports.cpp) and answer through Recover. Nothing thrown in C++ passes
// through the engine: the callbacks it calls catch everything.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/interface.h"
#include "platform/text.h"
#include "reference/engine.h"
#include "reference/listings.h"

namespace zalref {

// RunFile reads script files up to this size.
inline constexpr std::size_t kScriptFileLimit = std::size_t{256} << 20;

// The run operations' third argument: kCheckOnly translates the script and
// reports syntax errors without running it; any other value runs it.
inline constexpr ZalInt kCheckOnly = 0;

class Interpreter final : public ZalInstance, private Host {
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

private:
    Interpreter();
    bool PrintLine(std::string_view line) noexcept override;
    void Rejected(JSContext* ctx, JSValueConst promise, JSValueConst reason,
                  bool handled) noexcept override;

    void StartRun(WideText params);
    void EndContext() noexcept;
    WideText Run(const std::string& chunkName, const std::string& source, ZalInt mode);
    // Takes the pending exception: logs it and returns its text.
    std::string TakeError(bool compiling);
    void RunJobs(std::string& result);
    void LogRejections(std::string& result);
    std::string StopText() const;
    const Listing& Globals();
    void AppendLog(std::string_view line);
    WideText Answer(std::string_view engineText);

    Engine engine_;
    JSContext* ctx_ = nullptr;           // the last run's context
    std::vector<std::string> builtins_;  // sorted: the globals of a fresh context
    std::vector<JSValue> rejected_;      // promises rejected with no handler, in ctx_
    Listing listing_;
    bool listed_ = false;          // listing_ is that of the state as it is
    std::string log_;              // the last run's log, CR LF between lines
    WideText fixedLog_ = nullptr;  // a fixed log text after a failed operation
    std::size_t logLines_ = 0;
    std::size_t printed_ = 0;  // bytes of printed output in log_
    bool logCut_ = false;
    bool stopReported_ = false;        // the log says the time bound stopped the run
    std::vector<std::string> params_;  // the last run's parameters
    text::WideString answer_;          // the last text handed out
};

}  // namespace zalref
