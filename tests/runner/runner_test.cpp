// zalrun as a user runs it: copied next to a ZAL.dll, started in a folder,
// its whole standard output and exit status checked. The cases shared by both
// platforms run twice: the Linux zalrun natively (suites "Native/..."), and
// zalrun.exe under Wine against the Windows build of the same doubles (suites
// "Wine..."), where zalrun's own line feeds come out as CR LF and the texts in
// the ANSI code page 1252 (Wine's for LC_ALL=C.UTF-8).
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>

#include "platform/text.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

constexpr int kFailed = 255;  // exit status -1 as the shell sees it

enum class Launch { Native, Wine };

void PrintTo(Launch launch, std::ostream* os) {
    *os << (launch == Launch::Native ? "Native" : "Wine");
}

struct Texts {
    std::string version, result, log, vars, objects, params, functions;
};

const Texts kDefaults{"GetVersion",     "RunFile",       "GetLog",          "GetVarStack",
                      "GetObjectStack", "GetParamStack", "GetFunctionStack"};

// UTF-8 test text as code page 1252 shows it: ASCII and Latin-1 as they are,
// the euro sign, and "?" for every other character (a surrogate pair is one).
// The C1 range's other 1252 characters are not used by the tests.
std::string Cp1252(const std::string& utf8) {
    std::string out;
    const std::u16string units = text::FromUtf8(utf8);
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            ++i;
            out += '?';
        } else if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
            out += static_cast<char>(unit);
        } else if (unit == 0x20AC) {
            out += '\x80';
        } else {
            out += '?';
        }
    }
    return out;
}

// Compares outputs of any size; a mismatch shows where, not megabytes.
void ExpectSame(const std::string& actual, const std::string& expected) {
    if (actual == expected) return;
    if (actual.size() + expected.size() < 8192) {
        EXPECT_EQ(actual, expected);
        return;
    }
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    const size_t from = at < 40 ? 0 : at - 40;
    ADD_FAILURE() << "outputs of " << actual.size() << " and " << expected.size()
                  << " bytes differ at byte " << at
                  << ":\n  actual:   " << ::testing::PrintToString(actual.substr(from, 80))
                  << "\n  expected: " << ::testing::PrintToString(expected.substr(from, 80));
}

class RunnerBase : public ::testing::Test {
protected:
    explicit RunnerBase(Launch how = Launch::Native) : launch(how) {}

    // The Wine cases are registered with ctest only when the Windows build
    // and Wine are there; run by hand without them, they are skipped.
    void SetUp() override {
        if (!Native() && (!fs::exists(fs::path(ZAL_WINE_LOADER)) || !fs::exists(ProgramFile())))
            GTEST_SKIP() << "no Windows build or no Wine";
    }

    bool Native() const { return launch == Launch::Native; }
    std::string Program() const { return Native() ? "zalrun" : "zalrun.exe"; }
    std::string LineEnd() const { return Native() ? "\n" : "\r\n"; }

    // A text as zalrun prints it in the locale of the run.
    std::string Shown(const std::string& utf8) const { return Native() ? utf8 : Cp1252(utf8); }

    // The whole output of a run that got as far as the interface, without
    // the pause.
    std::string Expected(const Texts& t, const std::string& said = "") const {
        const std::string n = LineEnd();
        return n + "[Interpreter version: " + Shown(t.version) + "]" + n + n + "Translating" + n +
               n + said + n + n + "***END***" + n + "Result: " + Shown(t.result) + n + "+++Log+++" +
               n + Shown(t.log) + n + "+++Variable stack+++" + n + Shown(t.vars) + n +
               "+++Object stack+++" + n + Shown(t.objects) + n + "+++Parameter stack+++" + n +
               Shown(t.params) + n + "+++Function stack+++" + n + Shown(t.functions) + n;
    }

    // Checks the output: `body`, then the pause. Under Wine the pause is the
    // command interpreter's: Windows' prompt ends its line after the key,
    // Wine's has its own wording and no line end.
    void ExpectOutput(const std::string& out, const std::string& body) const {
        if (Native()) return ExpectSame(out, body + "Press any key to continue . . . \n");
        if (out == body + "Press any key to continue... ") return;
        ExpectSame(out, body + "Press any key to continue . . . \r\n");
    }

    fs::path ProgramFile() const {
        return Native() ? fs::path(ZALRUN_PATH)
                        : fs::path(ZAL_WINDOWS_BUILD_DIR) / "bin" / "zalrun.exe";
    }
    fs::path DoubleFile(const std::string& variant) const {
        return (Native() ? fs::path(DOUBLES_DIR) : fs::path(ZAL_WINDOWS_BUILD_DIR) / "doubles") /
               variant / "ZAL.dll";
    }

    // Puts zalrun in `folder` (the test's folder if empty) and the named
    // variant's ZAL.dll (none if empty) in the test's folder.
    void Install(const std::string& variant, const fs::path& folder = {}) {
        programDir = dir.path() / folder;
        fs::create_directories(programDir);
        fs::copy_file(ProgramFile(), programDir / Program(), fs::copy_options::overwrite_existing);
        fs::remove(dir.path() / "ZAL.dll");
        if (!variant.empty()) fs::copy_file(DoubleFile(variant), dir.path() / "ZAL.dll");
    }

    ProcessOptions Options(std::map<std::string, std::string> env) const {
        ProcessOptions options;
        options.directory = dir.path();
        env.emplace("LC_ALL", "C.UTF-8");
        env.emplace("ZAL_DOUBLE_RECORD", (dir.path() / "calls").string());
        options.env = env;
        options.unset = {"LD_LIBRARY_PATH", "ZAL_DOUBLE_TEXTS", "ZAL_DOUBLE_SAY"};
        return options;
    }

    // Runs zalrun in the test's folder with its output captured.
    ProcessResult Run(std::map<std::string, std::string> env = {},
                      const std::vector<std::string>& args = {}) {
        const ProcessOptions options = Options(std::move(env));
        return Native() ? testing_support::RunProcess(programDir / Program(), args, options)
                        : testing_support::RunUnderWine(programDir / Program(), args, options);
    }

    // Runs zalrun with a redirection by the shell (e.g. ">/dev/full"); what
    // is not redirected is captured.
    ProcessResult RunRedirected(const std::string& redirection) {
        ProcessOptions options = Options({});
        const std::string program = (programDir / Program()).string();
        std::vector<std::string> args;
        if (Native()) {
            args = {"-c", "exec \"$0\" " + redirection, program};
        } else {
            args = {"-c", "exec \"$0\" \"$1\" " + redirection, ZAL_WINE_LOADER, program};
            options.env.emplace("WINEPREFIX", ZAL_WINE_PREFIX);
            options.env.emplace("WINEDEBUG", "-all");
        }
        return testing_support::RunProcess("/bin/sh", args, options);
    }

    // Answers of the recording double: one UTF-8 file per operation.
    std::map<std::string, std::string> Answers(const Texts& t) {
        fs::create_directory(dir.path() / "texts");
        const std::pair<const char*, const std::string*> files[] = {
            {"GetVersion", &t.version},
            {"RunFile", &t.result},
            {"GetLog", &t.log},
            {"GetVarStack", &t.vars},
            {"GetObjectStack", &t.objects},
            {"GetParamStack", &t.params},
            {"GetFunctionStack", &t.functions}};
        for (const auto& [name, content] : files)
            WriteFile(dir.path() / "texts" / (std::string(name) + ".txt"), *content);
        return {{"ZAL_DOUBLE_TEXTS", (dir.path() / "texts").string()}};
    }

    std::string Calls() { return ReadFile(dir.path() / "calls"); }

    Launch launch;
    TempDir dir;
    fs::path programDir;
};

// ---------------------------------------------------------------------------
// Cases for both platforms.

class Runner : public RunnerBase, public ::testing::WithParamInterface<Launch> {
protected:
    Runner() : RunnerBase(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(Native, Runner, ::testing::Values(Launch::Native));
INSTANTIATE_TEST_SUITE_P(Wine, Runner, ::testing::Values(Launch::Wine));

struct BindFailure {
    const char* name;
    const char* variant;  // "" for no library, "garbage" for a file that is not one
    const char* message;
};

void PrintTo(const BindFailure& c, std::ostream* os) { *os << c.name; }

class RunnerBindFailure : public RunnerBase,
                          public ::testing::WithParamInterface<std::tuple<Launch, BindFailure>> {
protected:
    RunnerBindFailure() : RunnerBase(std::get<0>(GetParam())) {}
};

TEST_P(RunnerBindFailure, PrintsItsMessagePausesAndFails) {
    const BindFailure& c = std::get<1>(GetParam());
    if (std::string(c.variant) == "garbage") {
        Install("");
        WriteFile(dir.path() / "ZAL.dll", "MZ this is not a library");
    } else {
        Install(c.variant);
    }
    const ProcessResult r = Run();
    ExpectOutput(r.out, c.message + LineEnd());
    EXPECT_EQ(r.status, kFailed);
    // Nothing is released on the way out, and no operation is called.
    const std::string calls = Calls();
    EXPECT_EQ(calls.find("FreeZALInterface"), std::string::npos);
    EXPECT_EQ(calls.find("()"), std::string::npos);
}

const BindFailure kBindFailures[] = {
    {"NoLibrary", "", "No DLL!"},
    {"NotALibrary", "garbage", "No DLL!"},
    {"NoGetEntry", "no_get", "Error GetZAL"},
    {"NoFreeEntry", "no_free", "Error FreeZAL"},
    {"InterfaceRefused", "get_fails", "Error interface ZAL_INTERFACE"},
    {"SuccessWithoutInterface", "no_interface", "Error interface ZAL_INTERFACE"},
    {"InterfaceWithoutTable", "null_table", "Error interface ZAL_INTERFACE"}};

std::string BindFailureName(const ::testing::TestParamInfo<std::tuple<Launch, BindFailure>>& info) {
    return std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Native, RunnerBindFailure,
                         ::testing::Combine(::testing::Values(Launch::Native),
                                            ::testing::ValuesIn(kBindFailures)),
                         BindFailureName);
INSTANTIATE_TEST_SUITE_P(Wine, RunnerBindFailure,
                         ::testing::Combine(::testing::Values(Launch::Wine),
                                            ::testing::ValuesIn(kBindFailures)),
                         BindFailureName);

TEST_P(Runner, NoFreeEntryMeansTheInterfaceIsNeverAskedFor) {
    Install("no_free");
    Run();
    EXPECT_EQ(Calls(), "");
}

// Also shows that the texts come out byte for byte: the CR LF line ends
// inside them stay CR LF on both platforms (a text-mode stream on Windows
// would make them CR CR LF).
TEST_P(Runner, PrintsEveryBlockInOrderAndCallsEachOperationOnce) {
    Install("recording");
    const Texts t{"2.5 \xd0\x97\xd0\x90\xd0\x9b",
                  "42",
                  "line 1\r\nline 2\r\n",
                  "a = 1\r\nb = \"x\"",
                  "o = {}",
                  "",
                  "f(a, b)\r\ng()"};
    auto env = Answers(t);
    WriteFile(dir.path() / "script.es", "1");

    const ProcessResult r = Run(env);

    ExpectOutput(r.out, Expected(t));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Calls(),
              "GetZALInterface\nGetVersion()\nRunFile(\"script.es\", \"\", 1)\nGetLog()\n"
              "GetVarStack()\nGetObjectStack()\nGetParamStack()\nGetFunctionStack()\n"
              "FreeZALInterface\n");
}

TEST_P(Runner, RunsWithoutAScriptFileAndIgnoresArguments) {
    Install("recording");
    const ProcessResult r = Run({}, {"other.es", "-x"});
    ExpectOutput(r.out, Expected(kDefaults));
    EXPECT_EQ(r.status, 0);
}

// What the interpreter writes itself goes out as it wrote it.
TEST_P(Runner, InterpreterOutputFallsBetweenTheBlankLines) {
    Install("recording");
    const ProcessResult r = Run({{"ZAL_DOUBLE_SAY", "said while running\n"}});
    ExpectOutput(r.out, Expected(kDefaults, "said while running\n"));
}

TEST_P(Runner, ReleaseFailureIsReportedButTheRunSucceeds) {
    Install("free_fails");
    const ProcessResult r = Run();
    ExpectOutput(r.out, Expected(kDefaults) + "Error interface ZAL_INTERFACE" + LineEnd());
    EXPECT_EQ(r.status, 0);
}

// Each variant runs in a folder of its own: under Wine a library just
// unloaded is not replaced in place.
TEST_P(Runner, NullTextsPrintAsEmpty) {
    Install("null_texts");
    const ProcessResult r = Run();
    ExpectOutput(r.out, Expected(Texts{}));
    EXPECT_EQ(r.status, 0);
}

TEST_P(Runner, EmptyTextsPrintAsEmpty) {
    Install("empty_texts");
    const ProcessResult r = Run();
    ExpectOutput(r.out, Expected(Texts{}));
    EXPECT_EQ(r.status, 0);
}

// Texts far longer than a conversion piece come out whole, none cut.
TEST_P(Runner, HugeTextsArePrintedWhole) {
    Install("huge_texts");
    text::WideString huge;
    while (huge.size() < (1 << 20)) huge += u"Zal interpreter \u0417\u0430\u043b 0123456789\r\n";
    huge.resize(1 << 20);
    const std::string h = text::ToUtf8(huge);
    const ProcessResult r = Run();
    ExpectOutput(r.out, Expected(Texts{h, h, h, h, h, h, h}));
    EXPECT_EQ(r.status, 0);
}

// A write to standard output that fails is said on standard error at the
// end, and the run fails; the run still goes all the way through the pause.
TEST_P(Runner, OutputThatCannotBeWrittenIsReportedAndFailsTheRun) {
    struct Case {
        const char* redirection;
        const char* variant;
        int status;
        const char* reason;
    };
    const Case cases[] = {
        {">/dev/full", "recording", 1, "No space left on device"},
        {">&-", "recording", 1, "Bad file descriptor"},
        // A run that fails anyway keeps its status.
        {">/dev/full", "", kFailed, "No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.redirection) + " " + c.variant);
        Install(c.variant);
        fs::remove(dir.path() / "calls");
        const ProcessResult r = RunRedirected(c.redirection);
        EXPECT_EQ(r.err, std::string("zalrun: cannot write the output: ") + c.reason + LineEnd());
        EXPECT_EQ(r.status, c.status);
        if (*c.variant) {
            EXPECT_NE(Calls().find("FreeZALInterface"), std::string::npos);
        }
    }
}

// The pause does not wait for input that cannot come.
TEST_P(Runner, PauseReturnsAtOnceWhenInputIsClosed) {
    Install("recording");
    const ProcessResult r = RunRedirected("<&-");
    ExpectOutput(r.out, Expected(kDefaults));
    EXPECT_EQ(r.status, 0);
}

// ---------------------------------------------------------------------------
// Linux only.

class NativeRunner : public RunnerBase {};

TEST_F(NativeRunner, CharactersOutsideTheLocaleBecomeQuestionMarks) {
    Install("foreign_texts");
    // The double's text: Latin, Cyrillic, n with tilde, two CJK characters,
    // one character outside the BMP, an unpaired surrogate, "!".
    const std::string utf8 =
        "Zal \xd0\x97\xd0\xb0\xd0\xbb \xc3\xb1 \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80 ?!";
    const std::string ascii = "Zal ??? ? ?? ? ?!";
    ExpectOutput(Run().out, Expected(Texts{utf8, utf8, utf8, utf8, utf8, utf8, utf8}));
    ExpectOutput(Run({{"LC_ALL", "C"}}).out,
                 Expected(Texts{ascii, ascii, ascii, ascii, ascii, ascii, ascii}));
}

// The conversion in pieces gives exactly the bytes of the conversion in one
// go, and never splits a character between two pieces, wherever the piece
// boundaries fall among 4-byte and 2-byte characters.
TEST(LocaleConversion, PiecesJoinToTheWholeTextAndSplitNoCharacter) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    for (size_t shift = 0; shift < 4; ++shift) {
        SCOPED_TRACE(shift);
        text::WideString wide(shift, u'a');
        for (int i = 0; i < 30000; ++i) wide += u"\U0001F600\u0416";
        wide += u'\xD800';  // unpaired at the very end

        text::Bytes whole;
        text::ToLocale(wide, whole);
        text::Bytes buffer;
        std::string joined;
        int pieces = 0;
        text::ToLocale(wide, buffer, [&](std::string_view piece) {
            ++pieces;
            ASSERT_FALSE(piece.empty());
            EXPECT_NE(static_cast<unsigned char>(piece.front()) & 0xC0, 0x80)
                << "piece " << pieces << " starts inside a character";
            joined += piece;
        });
        EXPECT_GT(pieces, 1);
        EXPECT_TRUE(joined == std::string(whole.data(), whole.size() - 1));
        EXPECT_EQ(joined.substr(joined.size() - 7), "\xf0\x9f\x98\x80\xd0\x96?");
    }
}

// zalrun started on a new pseudo-terminal in the test's folder, read up to
// its pause prompt.
class TerminalRunner : public RunnerBase {
protected:
    void Start() {
        Install("");
        const std::string program = (dir.path() / "zalrun").string();
        const std::string folder = dir.path().string();
        // The settings are read before zalrun exists, so that it cannot have
        // changed them yet.
        int terminal = -1;
        ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(tcgetattr(terminal, &before), 0);
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(master);
            if (login_tty(terminal) != 0 || chdir(folder.c_str()) != 0) _exit(127);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(terminal);
        char buffer[256];
        while (seen.find("continue . . . ") == std::string::npos) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            ASSERT_GT(n, 0) << seen;
            seen.append(buffer, static_cast<size_t>(n));
        }
    }

    // The rest of the output, once zalrun has ended.
    void ReadToEnd() {
        char buffer[256];
        for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
            seen.append(buffer, static_cast<size_t>(n));
    }

    ~TerminalRunner() override {
        if (master >= 0) close(master);
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }

    pid_t pid = -1;
    int master = -1;
    termios before{};
    std::string seen;
};

// On a terminal the pause waits for one key, without echo, and leaves the
// terminal as it found it.
TEST_F(TerminalRunner, PauseWaitsForOneKeyAndRestoresTheTerminal) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // The prompt comes before the terminal is switched: wait for the switch
    // (a key typed earlier would be flushed with the line editing).
    termios during{};
    for (int tries = 0; tries < 1000; ++tries) {
        ASSERT_EQ(tcgetattr(master, &during), 0);
        if ((during.c_lflag & (ICANON | ECHO)) == 0) break;
        usleep(10 * 1000);
    }
    ASSERT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
    // Still waiting: no exit before a key.
    int status = 0;
    usleep(100 * 1000);
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0);

    ASSERT_EQ(write(master, "k", 1), 1);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), kFailed);
    termios after{};
    ASSERT_EQ(tcgetattr(master, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    ReadToEnd();
    // The terminal turns each line feed into CR LF; the key was not echoed.
    EXPECT_EQ(seen, "No DLL!\r\nPress any key to continue . . . \r\n");
}

// Interrupted (Ctrl+C on the terminal), terminated or hung up at the pause,
// zalrun puts the terminal back and ends by that signal.
TEST_F(TerminalRunner, SignalAtThePauseRestoresTheTerminalAndEndsByIt) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        ASSERT_NO_FATAL_FAILURE(Start());
        if (signal == SIGINT) {
            ASSERT_EQ(write(master, "\x03", 1), 1);
        } else {
            ASSERT_EQ(kill(pid, signal), 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        termios after{};
        ASSERT_EQ(tcgetattr(master, &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        close(master);
        master = -1;
        seen.clear();
    }
}

// ---------------------------------------------------------------------------
// Windows only: zalrun.exe under Wine.

class WineRunner : public RunnerBase {
protected:
    WineRunner() : RunnerBase(Launch::Wine) {}
};

// Texts in the ANSI code page, with no best-fit mapping: what 1252 lacks
// (Cyrillic, a character past U+FFFF, an unpaired surrogate) becomes one "?". The version too,
// converted the same way and whole, past characters above U+00FF.
TEST_F(WineRunner, TextsAndVersionComeOutInTheAnsiCodePage) {
    Install("recording");
    const std::string cafe = "caf\xc3\xa9 \xd0\x97\xd0\xb0\xd0\xbb";
    const Texts t{"Zal \xd0\x97\xd0\xb0\xd0\xbb \xe2\x82\xac 2.5 \xe4\xb8\xad end",
                  cafe,
                  "\xc3\xb1\r\n",
                  "",
                  "",
                  "",
                  ""};
    const ProcessResult r = Run(Answers(t));
    ExpectOutput(r.out, Expected(t));
    EXPECT_NE(r.out.find("[Interpreter version: Zal ??? \x80 2.5 ? end]\r\n"), std::string::npos);
    EXPECT_NE(r.out.find("Result: caf\xe9 ???\r\n"), std::string::npos);

    Install("foreign_texts");
    const std::string foreign = Run().out;
    // One "?" a character: the emoji's two units make one, as the unpaired
    // surrogate is one.
    EXPECT_NE(foreign.find("Result: Zal ??? \xf1 ?? ? ?!\r\n+++Log+++"), std::string::npos)
        << foreign;
}

// The library is searched in zalrun's own folder, the system folders and
// PATH, never in the current folder.
TEST_F(WineRunner, LibraryInTheCurrentFolderIsNotLoaded) {
    Install("recording", "bin");
    const ProcessResult r = Run();
    ExpectOutput(r.out, "No DLL!\r\n");
    EXPECT_EQ(r.status, kFailed);

    // The same library on PATH is found (WINEPATH adds to Wine's PATH).
    fs::create_directory(dir.path() / "lib");
    fs::copy_file(dir.path() / "ZAL.dll", dir.path() / "lib" / "ZAL.dll");
    const ProcessResult onPath = Run({{"WINEPATH", "Z:" + (dir.path() / "lib").string()}});
    ExpectOutput(onPath.out, Expected(kDefaults));
    EXPECT_EQ(onPath.status, 0);
}

}  // namespace
