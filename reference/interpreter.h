// The project's own interpreter library: the operations of ZAL_INTERFACE over
// one MuJS interpreter state.
//
// One Interpreter lives from GetZALInterface to FreeZALInterface, and with it
// one js_State, so that what a script defines stays for the next run. Every
// returned text is kept in the Interpreter and stays valid until the next
// call of any operation.
#pragma once

#include <cstddef>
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

// The run operations' third argument: kCheckOnly translates the script and
// reports syntax errors without running it; any other value runs it.
inline constexpr ZalInt kCheckOnly = 0;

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

    // For the engine's callbacks: one printed line, and an engine report.
    void PrintLine(std::string_view line);
    void Report(std::string_view message);

private:
    enum class Kind { Value, Object, Function };
    // One global variable a script defined, as the listings show it.
    struct Global {
        std::string name;
        Kind kind = Kind::Value;
        std::string value;   // a short value, or the kind of object ("Array(3)")
        std::string detail;  // an object's one-line rendering, a function's parameters
    };

    explicit Interpreter(js_State* J);
    void StartRun(WideText params);
    WideText Run(const std::string& chunkName, const std::string& source, ZalInt mode);
    // Pops the error on top of the engine's stack: logs it and returns its text.
    std::string TakeError();
    // The global object's own property names, sorted by character code.
    std::vector<std::string> GlobalNames();
    // The globals that scripts defined, in the order of their names.
    std::vector<Global> Globals();
    void AppendLog(std::string_view line);
    WideText Answer(std::string_view engineText);
    WideText AnswerLines(const std::vector<std::string>& lines);

    js_State* J_;
    std::set<std::string> builtins_;  // global names the engine and this library define
    std::string log_;                 // the last run's log, CR LF between lines
    std::size_t logLines_ = 0;
    std::size_t printed_ = 0;  // bytes of printed output in log_
    bool logCut_ = false;
    std::vector<std::string> params_;  // the last run's parameters
    text::WideString answer_;          // the last text handed out
};

}  // namespace zalref
