// zalrun as a user runs it: copied next to a ZAL.dll, started in a folder,
// its whole standard output and exit status checked.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/text.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

const std::string kPause = "Press any key to continue . . . \n";
constexpr int kFailed = 255;  // exit status -1 as the shell sees it

struct Texts {
    std::string version, result, log, vars, objects, params, functions;
};

// The whole output of a run that got as far as the interface.
std::string Expected(const Texts& t, const std::string& said = "") {
    return "\n[Interpreter version: " + t.version + "]\n\nTranslating\n\n" + said +
           "\n\n***END***\nResult: " + t.result + "\n+++Log+++\n" + t.log +
           "\n+++Variable stack+++\n" + t.vars + "\n+++Object stack+++\n" + t.objects +
           "\n+++Parameter stack+++\n" + t.params + "\n+++Function stack+++\n" + t.functions + "\n";
}

class Runner : public ::testing::Test {
protected:
    // Puts zalrun and the named variant's ZAL.dll (none if empty) in the folder.
    void Install(const std::string& variant) {
        fs::copy_file(ZALRUN_PATH, dir.path() / "zalrun");
        if (!variant.empty())
            fs::copy_file(fs::path(DOUBLES_DIR) / variant / "ZAL.dll", dir.path() / "ZAL.dll");
    }

    ProcessResult Run(std::map<std::string, std::string> env = {}) {
        ProcessOptions options;
        options.directory = dir.path();
        env.emplace("LC_ALL", "C.UTF-8");
        env.emplace("ZAL_DOUBLE_RECORD", (dir.path() / "calls").string());
        options.env = env;
        options.unset = {"LD_LIBRARY_PATH", "ZAL_DOUBLE_TEXTS", "ZAL_DOUBLE_SAY"};
        return testing_support::RunProcess(dir.path() / "zalrun", {}, options);
    }

    std::string Calls() { return ReadFile(dir.path() / "calls"); }

    TempDir dir;
};

struct BindFailure {
    const char* name;
    const char* variant;  // "" for no library, "garbage" for a file that is not one
    const char* message;
};

class RunnerBindFailure : public Runner, public ::testing::WithParamInterface<BindFailure> {};

TEST_P(RunnerBindFailure, PrintsItsMessagePausesAndFails) {
    const BindFailure& c = GetParam();
    if (std::string(c.variant) == "garbage") {
        Install("");
        WriteFile(dir.path() / "ZAL.dll", "MZ this is not a library");
    } else {
        Install(c.variant);
    }
    const ProcessResult r = Run();
    EXPECT_EQ(r.out, std::string(c.message) + "\n" + kPause);
    EXPECT_EQ(r.status, kFailed);
    // Nothing is released on the way out, and no operation is called.
    const std::string calls = Calls();
    EXPECT_EQ(calls.find("FreeZALInterface"), std::string::npos);
    EXPECT_EQ(calls.find("()"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerBindFailure,
                         ::testing::Values(BindFailure{"NoLibrary", "", "No DLL!"},
                                           BindFailure{"NotALibrary", "garbage", "No DLL!"},
                                           BindFailure{"NoGetEntry", "no_get", "Error GetZAL"},
                                           BindFailure{"NoFreeEntry", "no_free", "Error FreeZAL"},
                                           BindFailure{"InterfaceRefused", "get_fails",
                                                       "Error interface ZAL_INTERFACE"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Runner, NoFreeEntryMeansTheInterfaceIsNeverAskedFor) {
    Install("no_free");
    Run();
    EXPECT_EQ(Calls(), "");
}

TEST_F(Runner, PrintsEveryBlockInOrderAndCallsEachOperationOnce) {
    Install("recording");
    fs::create_directory(dir.path() / "texts");
    const Texts t{"2.5 \xd0\x97\xd0\x90\xd0\x9b",
                  "42",
                  "line 1\r\nline 2\r\n",
                  "a = 1\r\nb = \"x\"",
                  "o = {}",
                  "",
                  "f(a, b)\r\ng()"};
    const std::pair<const char*, const std::string*> files[] = {{"GetVersion", &t.version},
                                                                {"RunFile", &t.result},
                                                                {"GetLog", &t.log},
                                                                {"GetVarStack", &t.vars},
                                                                {"GetObjectStack", &t.objects},
                                                                {"GetParamStack", &t.params},
                                                                {"GetFunctionStack", &t.functions}};
    for (const auto& [name, content] : files)
        WriteFile(dir.path() / "texts" / (std::string(name) + ".txt"), *content);
    WriteFile(dir.path() / "script.es", "1");

    const ProcessResult r = Run({{"ZAL_DOUBLE_TEXTS", (dir.path() / "texts").string()}});

    EXPECT_EQ(r.out, Expected(t) + kPause);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Calls(),
              "GetZALInterface\nGetVersion()\nRunFile(\"script.es\", \"\", 1)\nGetLog()\n"
              "GetVarStack()\nGetObjectStack()\nGetParamStack()\nGetFunctionStack()\n"
              "FreeZALInterface\n");
}

TEST_F(Runner, RunsWithoutAScriptFileAndIgnoresArguments) {
    Install("recording");
    ProcessOptions options;
    options.directory = dir.path();
    options.env = {{"LC_ALL", "C.UTF-8"}};
    options.unset = {"ZAL_DOUBLE_TEXTS", "ZAL_DOUBLE_RECORD", "ZAL_DOUBLE_SAY"};
    const ProcessResult r =
        testing_support::RunProcess(dir.path() / "zalrun", {"other.es", "-x"}, options);
    const Texts defaults{"GetVersion",     "RunFile",       "GetLog",          "GetVarStack",
                         "GetObjectStack", "GetParamStack", "GetFunctionStack"};
    EXPECT_EQ(r.out, Expected(defaults) + kPause);
    EXPECT_EQ(r.status, 0);
}

TEST_F(Runner, InterpreterOutputFallsBetweenTheBlankLines) {
    Install("recording");
    const ProcessResult r = Run({{"ZAL_DOUBLE_SAY", "said while running\n"}});
    const Texts defaults{"GetVersion",     "RunFile",       "GetLog",          "GetVarStack",
                         "GetObjectStack", "GetParamStack", "GetFunctionStack"};
    EXPECT_EQ(r.out, Expected(defaults, "said while running\n") + kPause);
}

TEST_F(Runner, ReleaseFailureIsReportedButTheRunSucceeds) {
    Install("free_fails");
    const ProcessResult r = Run();
    const Texts defaults{"GetVersion",     "RunFile",       "GetLog",          "GetVarStack",
                         "GetObjectStack", "GetParamStack", "GetFunctionStack"};
    EXPECT_EQ(r.out, Expected(defaults) + "Error interface ZAL_INTERFACE\n" + kPause);
    EXPECT_EQ(r.status, 0);
}

TEST_F(Runner, NullAndEmptyTextsPrintAsEmpty) {
    for (const char* variant : {"null_texts", "empty_texts"}) {
        SCOPED_TRACE(variant);
        fs::remove(dir.path() / "zalrun");
        fs::remove(dir.path() / "ZAL.dll");
        Install(variant);
        const ProcessResult r = Run();
        EXPECT_EQ(r.out, Expected(Texts{}) + kPause);
        EXPECT_EQ(r.status, 0);
    }
}

TEST_F(Runner, CharactersOutsideTheLocaleBecomeQuestionMarks) {
    Install("foreign_texts");
    // The double's text: Latin, Cyrillic, n with tilde, two CJK characters,
    // one character outside the BMP, an unpaired surrogate, "!".
    const std::string utf8 =
        "Zal \xd0\x97\xd0\xb0\xd0\xbb \xc3\xb1 \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80 ?!";
    const std::string ascii = "Zal ??? ? ?? ? ?!";
    EXPECT_EQ(Run().out, Expected(Texts{utf8, utf8, utf8, utf8, utf8, utf8, utf8}) + kPause);
    EXPECT_EQ(Run({{"LC_ALL", "C"}}).out,
              Expected(Texts{ascii, ascii, ascii, ascii, ascii, ascii, ascii}) + kPause);
}

TEST_F(Runner, HugeTextsArePrintedWhole) {
    Install("huge_texts");
    text::WideString huge;
    while (huge.size() < (1 << 20)) huge += u"Zal interpreter \u0417\u0430\u043b 0123456789\r\n";
    huge.resize(1 << 20);
    const std::string h = text::ToUtf8(huge);
    const ProcessResult r = Run();
    EXPECT_EQ(r.out.size(), (Expected(Texts{h, h, h, h, h, h, h}) + kPause).size());
    EXPECT_TRUE(r.out == Expected(Texts{h, h, h, h, h, h, h}) + kPause);
    EXPECT_EQ(r.status, 0);
}

// On a terminal the pause waits for one key, without echo, and leaves the
// terminal as it found it.
TEST_F(Runner, PauseOnATerminalWaitsForOneKeyAndRestoresTheTerminal) {
    Install("");
    int master = -1;
    const std::string program = (dir.path() / "zalrun").string();
    const std::string folder = dir.path().string();
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    termios before{};
    ASSERT_EQ(tcgetattr(master, &before), 0);

    std::string seen;
    char buffer[256];
    while (seen.find("continue . . . ") == std::string::npos) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        ASSERT_GT(n, 0) << seen;
        seen.append(buffer, static_cast<size_t>(n));
    }
    // Still waiting: no exit before a key.
    int status = 0;
    usleep(100 * 1000);
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0);
    termios during{};
    ASSERT_EQ(tcgetattr(master, &during), 0);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);

    ASSERT_EQ(write(master, "k", 1), 1);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), kFailed);
    termios after{};
    ASSERT_EQ(tcgetattr(master, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    while (true) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<size_t>(n));
    }
    close(master);
    // The terminal turns each line feed into CR LF; the key was not echoed.
    EXPECT_EQ(seen, "No DLL!\r\nPress any key to continue . . . \r\n");
}

}  // namespace
