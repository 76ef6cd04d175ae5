// The project's ZAL.dll driven through the contract, loaded by its bare name
// as the programs load it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "interpreter/session.h"
#include "platform/text.h"
#include "tests/support/process.h"

namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;
using testing_support::TempDir;
using testing_support::WriteFile;

constexpr std::size_t kLogLimit = std::size_t{16} << 20;
constexpr std::size_t kScriptFileLimit = std::size_t{256} << 20;
constexpr char kRunaway[] = "var kept = []; for (;;) kept.push(new Array(1e6).fill(0));";

class Interpreter : public ::testing::Test {
public:
    // A failed assertion here skips the test's body, so no test uses zal_ while it is null;
    // TearDown still runs.
    void SetUp() override {
        ASSERT_EQ(zal::Open(session_, kLibraryName), zal::BindResult::Bound);
        zal_ = session_.instance;
    }

    void TearDown() override { EXPECT_TRUE(zal::Close(session_)); }

    // Dereferences zal_, so it may be called only once SetUp has succeeded.
    const ZAL_INTERFACE& Ops() const { return *zal_->table; }

    // The result is a string of its own, so a listing kept in a variable can be compared after
    // later calls into the library.
    std::string Utf8(WideText text) { return text::ToUtf8(text::View(text)); }

    std::string Run(std::u16string_view script, std::u16string_view params = u"",
                    ZalInt mode = kRunMode) {
        // The contract takes texts that end with a NUL, which a string_view does not promise; the
        // owned copies supply it and live until the answer is converted.
        const std::u16string owned(script), ownedParams(params);
        return Utf8(Ops().RunText(zal_, owned.c_str(), ownedParams.c_str(), mode));
    }
    std::string RunFile(const std::filesystem::path& file) {
        const text::WideString name = text::FromUtf8(file.string());
        return Utf8(Ops().RunFile(zal_, name.c_str(), kNoParams, kRunMode));
    }
    std::string Log() { return Utf8(Ops().GetLog(zal_)); }
    std::string Vars() { return Utf8(Ops().GetVarStack(zal_)); }
    std::string Objects() { return Utf8(Ops().GetObjectStack(zal_)); }
    std::string Functions() { return Utf8(Ops().GetFunctionStack(zal_)); }
    std::string Params() { return Utf8(Ops().GetParamStack(zal_)); }

    zal::InterpreterSession session_;
    // Borrowed from session_, which owns the instance; not to be used after TearDown has closed
    // the session.
    ZalInstance* zal_ = nullptr;
};

TEST_F(Interpreter, VersionNamesTheAdapterAndTheEngine) {
    EXPECT_THAT(Utf8(Ops().GetVersion(zal_)),
                MatchesRegex("ZAL reference interpreter 2\\.0\\.0, QuickJS [0-9]+-[0-9]+-[0-9]+"));
}

TEST_F(Interpreter, ResultIsTheStringFormOfTheLastCompletionValue) {
    // A declaration has no completion value, hence "undefined" for `var x = 5;`. Nested arrays are
    // joined with commas at each level, so [1, [2, 3]] gives "1,2,3". The emoji is one character
    // in the UTF-8 answer but counts as 2 in the script, where length counts UTF-16 units.
    const struct {
        std::u16string_view script;
        std::string result;
    } cases[] = {
        {u"1 + 2", "3"},
        {u"var x = 5;", "undefined"},
        {u"", "undefined"},
        {u"if (true) { 'then' } else { 'else' }", "then"},
        {u"[1, [2, 3]]", "1,2,3"},
        {u"({toString: function () { return 'custom'; }})", "custom"},
        {u"'\u0417\u0430\u043b \U0001F600'", "\u0417\u0430\u043b \U0001F600"},
        {u"'\U0001F600'.length", "2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.script), c.result) << text::ToUtf8(c.script);
        // The completion value goes to the caller alone; it is not echoed in the log.
        EXPECT_EQ(Log(), "") << text::ToUtf8(c.script);
    }
}

TEST_F(Interpreter, PrintAndConsoleLogWriteLinesOfTheRunsLog) {
    EXPECT_EQ(Run(u"print('a', 1, [2, 3], null); console.log('two\\nlines'); print(); 'x'"), "x");
    EXPECT_EQ(Log(), "a 1 [2, 3] null\r\ntwo\r\nlines\r\n");
    Run(u"print({a: 1, b: 'two'}, new Map([[1, [2]]]), 5n, Symbol('s'), undefined)");
    EXPECT_EQ(Log(), "{a: 1, b: \"two\"} Map(1) {1 => [2]} 5n Symbol(s) undefined");
    Run(u"print('cr\\ronly, crlf\\r\\nand lf\\n\\rthen')");
    EXPECT_EQ(Log(), "cr\r\nonly, crlf\r\nand lf\r\n\r\nthen");
    Run(u"console.error('only this')");
    EXPECT_EQ(Log(), "only this");
}

TEST_F(Interpreter, FreshInterpreterListsNoBuiltIns) {
    EXPECT_EQ(Vars(), "");
    EXPECT_EQ(Objects(), "");
    EXPECT_EQ(Functions(), "");
    EXPECT_EQ(Params(), "");
    EXPECT_EQ(Log(), "");
}

// Names are sorted by character code, so "notSet" comes before "nothing",
// except that numbers in names count as numbers: v2 before v10.
TEST_F(Interpreter, ListingsShowWhatScriptsDefinedSortedByName) {
    Run(uR"(
        var zeta = 'say "hi"\n';
        var alpha = 1.5, nothing = null, flag = true, notSet;
        var list = [1, 'two', {three: 3}];
        var point = {x: 1, y: [2]};
        var when = new Date(0);
        function add(a, b) { return a + b; }
        var square = function (n) { return n * n; };
        var noArgs = function () {};
        var printer = print;
        var v10 = 10, v2 = 2;
    )");
    EXPECT_EQ(Vars(),
              "alpha = 1.5\r\nflag = true\r\nlist = Array(3)\r\nnotSet = undefined\r\n"
              "nothing = null\r\npoint = Object\r\nv2 = 2\r\nv10 = 10\r\nwhen = Date\r\n"
              "zeta = \"say \\\"hi\\\"\\n\"");
    EXPECT_EQ(Objects(),
              "list = [1, \"two\", {three: 3}]\r\npoint = {x: 1, y: [2]}\r\n"
              "when = (new Date(0))");
    EXPECT_EQ(Functions(), "add(a, b)\r\nnoArgs()\r\nprinter()\r\nsquare(n)");
}

TEST_F(Interpreter, ListingsCutLongValuesToOneShortLine) {
    // Joining 300 empty elements gives 299 letters, more than the 200 characters a value may take.
    // The loop sits in a function so that its counter does not become a global and show up in the
    // listing.
    Run(u"var long = new Array(300).join('\u0436'), big = [];"
        u"(function () { for (var i = 0; i < 1000; i++) big.push(i); })();");
    // The opening quote counts towards the 200 characters, which leaves 199 letters. Each letter
    // is two bytes in UTF-8, so the cut goes by characters, not bytes; the closing quote is lost
    // to it.
    std::string cut = "\"";
    for (int i = 0; i < 199; ++i) cut += "\u0436";
    EXPECT_EQ(Vars(), "big = Array(1000)\r\nlong = " + cut + "...");
    EXPECT_THAT(Objects(), MatchesRegex("big = \\[0, 1, 2, [0-9, ]+\\.\\.\\."));
    // This value is plain ASCII, so bytes equal characters: 6 for "big = ", 200 for the value and
    // 3 for the dots.
    EXPECT_EQ(Objects().size(), std::string("big = ").size() + 200 + 3);
}

// Getters and setters show as markers, never called: neither a throwing one
// nor one with a side effect changes what the listings show or the state.
TEST_F(Interpreter, ListingsNeverRunScriptCode) {
    ASSERT_EQ(Run(uR"(
        var count = 0;
        function spy() { count++; throw new Error('boom'); }
        Object.defineProperty(this, 'trap', {get: spy, enumerable: true});
        Object.defineProperty(this, 'onlySet', {set: spy});
        Object.defineProperties(this, {both: {get: spy, set: spy}});
        var obj = {a: 1, get g() { return spy(); }, set s(v) { spy(); }};
        Object.defineProperty(obj, 'boom', {get: spy, enumerable: true});
        var arr = [1, 2, , 4];
        Object.defineProperty(arr, '1', {get: spy});
        var err = new Error('e');
        Object.defineProperty(err, 'message', {get: spy});
        var custom = {toString: spy, valueOf: spy, toJSON: spy};
        var px = new Proxy({}, {ownKeys: spy, get: spy, getOwnPropertyDescriptor: spy,
                                getPrototypeOf: spy, has: spy});
        // Descriptors made first, so that defining these reads none of them.
        var spied = {get: spy, configurable: true};
        Object.defineProperty(Array.prototype, '2', spied);
        Object.defineProperty(Object.prototype, 'get', spied);
        Object.defineProperty(Object.prototype, 'value', spied);
        'defined'
    )"),
              "defined");
    const std::string vars = Vars();
    EXPECT_EQ(
        vars,
        "arr = Array(4)\r\nboth = [getter/setter]\r\ncount = 0\r\ncustom = Object\r\n"
        "err = Error\r\nobj = Object\r\nonlySet = [setter]\r\npx = Proxy\r\nspied = Object\r\n"
        "trap = [getter]");
    EXPECT_EQ(
        Objects(),
        "arr = [1, [getter], undefined, 4]\r\n"
        "custom = {toString: function spy(), valueOf: function spy(), toJSON: function spy()}\r\n"
        "err = (new Error([getter]))\r\n"
        "obj = {a: 1, g: [getter], s: [setter], boom: [getter]}\r\n"
        "px = Proxy\r\n"
        "spied = {get: function spy(), configurable: true}");
    EXPECT_EQ(Functions(), "spy()");
    EXPECT_EQ(Vars(), vars) << "a second listing shows the same";
}

// Nesting beyond the depth limit shows the inner value by its kind, and an
// object that contains itself shows the inner one empty.
TEST_F(Interpreter, ListingsOfDeepAndCyclicObjectsStayShort) {
    Run(uR"(
        var deep = [], nested = {};
        (function () { for (var i = 0; i < 1000; i++) { deep = [deep]; nested = {n: nested}; } })();
        var cycle = {name: 'c'}; cycle.self = cycle;
        var list = [1]; list.push(list);
    )");
    EXPECT_EQ(Vars(), "cycle = Object\r\ndeep = Array(1)\r\nlist = Array(2)\r\nnested = Object");
    // Ten levels are written out, then the eleventh value appears by its kind, as "Array(1)" or
    // "Object", though 990 or so more lie below it.
    const std::string brackets(10, '[');
    std::string nested;
    for (int i = 0; i < 10; ++i) nested += "{n: ";
    EXPECT_EQ(Objects(),
              "cycle = {name: \"c\", self: {}}\r\n"
              "deep = " +
                  brackets + "Array(1)" + std::string(10, ']') + "\r\n" + "list = [1, []]\r\n" +
                  "nested = " + nested + "Object" + std::string(10, '}'));
}

// Whatever would break or hide a line is escaped as \uXXXX, in names, values
// and keys; a surrogate pair stays one character.
TEST_F(Interpreter, ListingsEscapeWhatWouldBreakALine) {
    Run(uR"(
        var s = 'a\u2028b\u2029c\x7f\x85\x1b\uD800z\uDC00\uD83D\uDE00\x00"\\\t';
        var o = {'line\nbreak': '\r', plain: 'ok'};
        this['odd\rname'] = 1;
        this['sep\u2028fn'] = function (a) {};
    )");
    EXPECT_EQ(Vars(),
              "o = Object\r\nodd\\rname = 1\r\n"
              "s = \"a\\u2028b\\u2029c\\u007F\\u0085\\u001B\\uD800z\\uDC00\U0001F600\\u0000"
              "\\\"\\\\\\t\"");
    // A key is quoted only when it needs it: the one with a line break is, `plain` is not. Global
    // names are escaped too, but without quotes.
    EXPECT_EQ(Objects(), "o = {\"line\\nbreak\": \"\\r\", plain: \"ok\"}");
    EXPECT_EQ(Functions(), "sep\\u2028fn(a)");
}

// Each run starts afresh: running the same script twice gives the second
// run what the first gave (no redeclaration of its let, const or class), and
// the listings are those of the last run.
TEST_F(Interpreter, EachRunStartsAfresh) {
    const std::u16string_view script =
        u"let count = (globalThis.count || 0) + 1; const limit = 3; class Shape {}\n"
        u"var total = 40; function inc(n) { return n + 1; } print(count); inc(total)";
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(Run(script), "41");
        EXPECT_EQ(Log(), "1");
        EXPECT_EQ(Vars(), "count = 1\r\nlimit = 3\r\ntotal = 40");
        EXPECT_EQ(Functions(), "class Shape\r\ninc(n)");
    }
    EXPECT_EQ(Run(u"typeof total + typeof Shape"), "undefinedundefined");
    EXPECT_EQ(Vars(), "");

    TempDir dir;
    WriteFile(dir.path() / "more.es", "let fromFile = 43;");
    EXPECT_EQ(RunFile(dir.path() / "more.es"), "undefined");
    EXPECT_EQ(Vars(), "fromFile = 43");
}

TEST_F(Interpreter, EachInterfaceHasItsOwnState) {
    ZalInstance* other = nullptr;
    ASSERT_NE(session_.getInterface(&other), 0);
    Run(u"var mine = 1;");
    const std::u16string probe = u"typeof mine";
    // An instance goes with its own table: the call takes the function from `other` and passes
    // `other` as its first argument.
    EXPECT_EQ(Utf8(other->table->RunText(other, probe.c_str(), kNoParams, kRunMode)), "undefined");
    EXPECT_EQ(Utf8(other->table->GetVarStack(other)), "");
    EXPECT_NE(session_.freeInterface(&other), 0);
    // Releasing an instance also clears the caller's pointer.
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(Vars(), "mine = 1");
}

TEST_F(Interpreter, ParameterTextGivesOneLinePerParameterAndScriptArgs) {
    // LF and CRLF both end a parameter and the blank line gives none, so three remain; the listing
    // joins them with CRLF.
    EXPECT_EQ(Run(u"scriptArgs.join('|')", u"first\r\nsecond one\n\nthird"),
              "first|second one|third");
    EXPECT_EQ(Params(), "first\r\nsecond one\r\nthird");
    EXPECT_EQ(Vars(), "") << "scriptArgs is the interpreter's, not the script's";
    // Run passes an empty parameter text by default, which replaces the earlier parameters instead
    // of keeping them.
    EXPECT_EQ(Run(u"scriptArgs.length"), "0");
    EXPECT_EQ(Params(), "");
}

TEST_F(Interpreter, ModeZeroTranslatesWithoutRunning) {
    EXPECT_EQ(Run(u"var checked = 1; print('ran'); 7", u"", 0), "");
    EXPECT_EQ(Log(), "");
    // The text was only parsed: had it run, checked would be a number. Syntax errors are still
    // found in this mode, as the next case shows.
    EXPECT_EQ(Run(u"typeof checked"), "undefined");
    EXPECT_THAT(Run(u"var = ;", u"", 0), StartsWith("SyntaxError: "));
    EXPECT_THAT(Log(), StartsWith("Uncaught SyntaxError: "));
}

TEST_F(Interpreter, UncaughtErrorsGiveTheirTextAsResultAndALogLine) {
    const struct {
        std::u16string_view script;
        std::string result;
        std::string log;
    } cases[] = {
        {u"\nvar = ;", "SyntaxError: [text]:2: variable name expected",
         "Uncaught SyntaxError: [text]:2: variable name expected"},
        {u"function f() { missing(); }\nf();", "ReferenceError: 'missing' is not defined",
         "Uncaught ReferenceError: 'missing' is not defined\r\n\tat f ([text]:1:16)\r\n"
         "\tat <eval> ([text]:2:2)"},
        {u"print('before'); let o; o.field", "TypeError: cannot read property 'field' of undefined",
         "before\r\nUncaught TypeError: cannot read property 'field' of undefined\r\n"
         "\tat <eval> ([text]:1:26)"},
        {u"throw 42", "42", "Uncaught 42"},
        {u"throw 'plain text'", "plain text", "Uncaught plain text"},
        {u"throw {code: 7, why: 'no'}", "{code: 7, why: \"no\"}",
         "Uncaught {code: 7, why: \"no\"}"},
        {u"throw null", "null", "Uncaught null"},
        {u"var e = new Error('x'); e.toString = function () { throw e; }; throw e;",
         "(an exception whose text cannot be shown)",
         "Uncaught (an exception whose text cannot be shown)"},
        {u"({toString: function () { throw new Error('no text'); }})", "Error: no text",
         "Uncaught Error: no text\r\n\tat toString ([text]:1:42)"},
        {u"throw Symbol('s')", "Symbol(s)", "Uncaught Symbol(s)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.script), c.result) << text::ToUtf8(c.script);
        EXPECT_EQ(Log(), c.log) << text::ToUtf8(c.script);
    }
    EXPECT_EQ(Run(u"'still running'"), "still running");
}

TEST_F(Interpreter, UnpairedSurrogatesAreReadAsReplacementCharacters) {
    // Two unpaired surrogates stand in the script text and are counted in the note. The third is
    // made by the running script, so it is replaced in the result but not counted.
    const std::u16string script = u"print('a\xD800z'); '\xDC00' + String.fromCharCode(0xD800)";
    const WideText result = Ops().RunText(zal_, script.c_str(), kNoParams, kRunMode);
    EXPECT_EQ(text::View(result), u"\uFFFD\uFFFD");
    EXPECT_EQ(text::View(Ops().GetLog(zal_)),
              u"Note: the script text has 2 unpaired surrogate(s), read as U+FFFD\r\n"
              u"a\uFFFDz");
}

TEST_F(Interpreter, NulCharactersInStringsComeBackAsReplacementCharacters) {
    // The doubled backslash lets the script make the NUL; a real one would end the script text. In
    // the answer a NUL would likewise hide the "b".
    const std::u16string script = u"'a\\u0000b'";
    EXPECT_EQ(text::View(Ops().RunText(zal_, script.c_str(), kNoParams, kRunMode)), u"a\uFFFDb");
}

TEST_F(Interpreter, LogKeepsAtMostItsLimitAndSaysItWasCut) {
    const std::string result =
        Run(u"var s = 'x'; while (s.length < (1 << 20)) s += s;"
            u"for (var i = 0; i < 20; i++) print(s);"
            u"throw new Error('late')");
    EXPECT_EQ(result, "Error: late");
    // Only sizes and the ends are compared, so that a failure does not print 16 MiB.
    const std::string log = Log();
    EXPECT_LE(log.size(), kLogLimit + 200);
    EXPECT_GE(log.size(), kLogLimit);
    EXPECT_EQ(log.substr(0, (1 << 20) + 2), std::string(1 << 20, 'x') + "\r\n");
    EXPECT_EQ(log.substr(log.find("\r\nUncaught")),
              "\r\nUncaught Error: late\r\n\tat <eval> ([text]:1:103)\r\n[log cut: it keeps " +
                  std::to_string(kLogLimit) + " bytes of output; the rest was dropped]");

    EXPECT_EQ(Run(u"print('small'); 'x'.length"), "1");
    EXPECT_EQ(Log(), "small");
}

TEST_F(Interpreter, RunFileReadsUtf8AndNamesTheFileInErrors) {
    TempDir dir;
    WriteFile(dir.path() / "ok.es", "\xEF\xBB\xBFprint('\xD0\x96'); 'done'");
    EXPECT_EQ(RunFile(dir.path() / "ok.es"), "done");
    EXPECT_EQ(Log(), "\xD0\x96");

    const std::string bad = (dir.path() / "bad.es").string();
    WriteFile(bad, "\n\nundefinedName");
    EXPECT_EQ(RunFile(bad), "ReferenceError: 'undefinedName' is not defined");
    EXPECT_EQ(Log(), "Uncaught ReferenceError: 'undefinedName' is not defined\r\n\tat <eval> (" +
                         bad + ":3:1)");
}

TEST_F(Interpreter, FileThatCannotBeReadGivesWhichAndWhy) {
    TempDir dir;
    const struct {
        std::string name;
        std::string why;
    } cases[] = {
        {(dir.path() / "missing.es").string(), "No such file or directory"},
        {dir.path().string(), "Is a directory"},
    };
    for (const auto& c : cases) {
        // Result and log hold the same sentence without "Uncaught", since no script was started.
        const std::string expected = "Cannot open script file \"" + c.name + "\": " + c.why;
        EXPECT_EQ(RunFile(c.name), expected);
        EXPECT_EQ(Log(), expected);
    }
    EXPECT_EQ(Run(u"'goes on'"), "goes on");
}

// Not a regular file: refused at once, never waited on nor read; too large:
// refused by its size.
TEST_F(Interpreter, ScriptFileMustBeARegularFileOfBoundedSize) {
    TempDir dir;
    // Opening a FIFO for reading normally blocks until a writer comes, and there is none here, so
    // a plain open would hang the test.
    const std::string fifo = (dir.path() / "fifo.es").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = (dir.path() / "huge.es").string();
    WriteFile(huge, "");
    // One byte over the limit, the smallest size that must be refused.
    std::filesystem::resize_file(huge, kScriptFileLimit + 1);  // sparse: takes no room
    const struct {
        std::string name;
        std::string why;
    } cases[] = {
        {fifo, "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {huge, "larger than 268435456 bytes"},
    };
    for (const auto& c : cases) {
        const std::string expected = "Cannot open script file \"" + c.name + "\": " + c.why;
        EXPECT_EQ(RunFile(c.name), expected);
        EXPECT_EQ(Log(), expected);
    }
    WriteFile(huge, "'small again'");
    EXPECT_EQ(RunFile(huge), "small again");
}

// A script that would take all memory ends at the heap's limit, with the
// listings still shown and the interface usable.
TEST_F(Interpreter, RunawayScriptEndsAtTheHeapLimit) {
    EXPECT_EQ(Run(text::FromUtf8(kRunaway)), "Error: out of memory");
    EXPECT_EQ(Log(),
              "Uncaught Error: out of memory (the script's memory reached its limit of 512 MiB)");
    EXPECT_THAT(Vars(), MatchesRegex("kept = Array\\([0-9]+\\)"));
    EXPECT_EQ(Run(u"[1, 2].join('+')"), "1+2");
    EXPECT_EQ(Log(), "");
}

// The heap's count gives back all that a run took: a script that fills the
// heap to its limit with short strings, then drops them as it ends, gets as
// many the second time as the first. A count that kept a few bytes of each
// block would leave the second run fewer.
TEST_F(Interpreter, EachRunGetsTheWholeHeapBack) {
    const std::u16string fill =
        u"var kept = [], count = 0, text = new Array(400).join('x');"
        u"try { for (;;) kept.push(kept.length + text); }"
        u"catch (e) { count = kept.length; kept = null; } count";
    const auto fillAndCount = [&] {
        const std::string count = Run(fill);
        EXPECT_THAT(count, MatchesRegex("[0-9]+"));
        return std::atol(count.c_str());
    };
    const long first = fillAndCount();
    EXPECT_GT(first, 500000);
    EXPECT_NEAR(fillAndCount(), first, first / 100);
}

// With little address space left, every allocation that fails, in the engine
// or in the library, ends in an out-of-memory answer; nothing aborts, and the
// next run works. In a child process, whose address space is limited.
TEST_F(Interpreter, OutOfMemoryIsAnAnswerNotAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A script text of 100 Mi characters, made before the limit is set:
        // the library's copy of it in the engine's encoding does not fit.
        std::u16string spaces(std::size_t{100} << 20, u' ');
        spaces += u"1";
        long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        const rlim_t limit = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (64 << 20);
        const rlimit rl{limit, limit};
        if (pages == 0 || ::setrlimit(RLIMIT_AS, &rl) != 0) ::_exit(10);
        const auto is = [](WideText text, std::u16string_view expected) {
            return text::View(text) == expected;
        };
        if (!is(Ops().RunText(zal_, spaces.c_str(), kNoParams, kRunMode), u"Error: out of memory"))
            ::_exit(11);
        if (!is(Ops().GetLog(zal_),
                u"Error: out of memory (the library could not get the memory this run needed)"))
            ::_exit(12);
        spaces = std::u16string();
        const std::u16string runaway = text::FromUtf8(kRunaway);
        // The engine's heap runs out before its own limit.
        if (!is(Ops().RunText(zal_, runaway.c_str(), kNoParams, kRunMode), u"Error: out of memory"))
            ::_exit(13);
        if (!is(Ops().GetLog(zal_),
                u"Uncaught Error: out of memory (the system has no memory left)"))
            ::_exit(14);
        Ops().GetVarStack(zal_);
        Ops().GetObjectStack(zal_);
        Ops().GetFunctionStack(zal_);
        const std::u16string next = u"6 * 7";
        if (!is(Ops().RunText(zal_, next.c_str(), kNoParams, kRunMode), u"42")) ::_exit(15);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit; 11 to 15: the step that failed";
}

// The kinds modern scripts make, as the listings show them, and the
// function stack's arrow functions, default and rest parameters and classes.
TEST_F(Interpreter, ListingsShowModernKindsByWhatTheyAre) {
    ASSERT_EQ(Run(uR"(
        class Shape { constructor(x) { this.x = x; } }
        const shape = new Shape(2), map = new Map([['a', 1], ['b', [2]]]);
        let set = new Set([1, 2, 3]), sym = Symbol('x'), big = 10n;
        var bytes = new Uint8Array([1, 2, 3, 4]), promise = Promise.resolve(1);
        var when = new Date(0), pattern = /a+b/gi, boxed = new Number(5);
        const square = (n) => n * n, sum = (a, b = 2, ...rest) => a, half = x => x / 2;
        async function later(x) {}
        function* counter(from) {}
        'ok'
    )"),
              "ok");
    EXPECT_EQ(Vars(),
              "big = 10n\r\nboxed = Number\r\nbytes = Uint8Array(4)\r\nmap = Map(2)\r\n"
              "pattern = RegExp\r\npromise = Promise\r\nset = Set(3)\r\nshape = Shape\r\n"
              "sym = Symbol(x)\r\nwhen = Date");
    EXPECT_EQ(Objects(),
              "boxed = (new Number(5))\r\nbytes = Uint8Array(4) [1, 2, 3, 4]\r\n"
              "map = Map(2) {\"a\" => 1, \"b\" => [2]}\r\npattern = /a+b/gi\r\n"
              "promise = Promise\r\nset = Set(3) {1, 2, 3}\r\nshape = Shape {x: 2}\r\n"
              "when = (new Date(0))");
    EXPECT_EQ(Functions(),
              "class Shape\r\ncounter(from)\r\nhalf(x)\r\nlater(x)\r\nsquare(n)\r\n"
              "sum(a, b = 2, ...rest)");
}

// Promise jobs run to the end before the run returns; a rejection nobody
// handles is one log line.
TEST_F(Interpreter, PendingJobsRunBeforeTheRunReturns) {
    EXPECT_EQ(Run(uR"(
        async function later(x) { await null; print('later', x); return x; }
        later(1).then(v => print('then', v));
        Promise.reject(new Error('nobody'));
        Promise.reject(2).catch(v => print('caught', v));
        print('first'); 'done'
    )"),
              "done");
    EXPECT_EQ(Log(),
              "first\r\nlater 1\r\ncaught 2\r\nthen 1\r\nUncaught (in promise) Error: nobody");
}

// A run that never ends is stopped at its time bound (ZAL_RUN_SECONDS, read
// when an interface starts; 1 here), with a trace naming where it was, a
// regular expression that runs away too; the interpreter stays usable.
TEST_F(Interpreter, RunawayRunsStopAtTheTimeBound) {
    ASSERT_EQ(::setenv("ZAL_RUN_SECONDS", "1", 1), 0);
    ZalInstance* bounded = nullptr;
    const bool got = session_.getInterface(&bounded) != 0;
    ::unsetenv("ZAL_RUN_SECONDS");
    ASSERT_TRUE(got);
    const auto run = [&](std::u16string_view script) {
        const std::u16string owned(script);
        return Utf8(bounded->table->RunText(bounded, owned.c_str(), kNoParams, kRunMode));
    };
    const struct {
        std::u16string_view script;
        std::string trace;
    } cases[] = {
        {u"var n = 0;\nfunction spin() {\n  for (;;) n++;\n}\nspin();", "\tat spin ([text]:"},
        {u"/(a+)+b/.test('a'.repeat(40) + 'c')", "\tat exec (native)\r\n\tat test (native)"},
        {u"Promise.resolve().then(() => { for (;;); }); 'queued'", "\tat <anonymous> ([text]:1"},
        {u"(async () => { for (;;) await null; })(); (async () => { for (;;); })(); 'two'",
         "\tat <anonymous> ([text]:1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.script), "Error: the script was stopped after 1 s")
            << text::ToUtf8(c.script);
        EXPECT_THAT(Utf8(bounded->table->GetLog(bounded)),
                    StartsWith("Uncaught Error: the script was stopped after 1 s\r\n" + c.trace))
            << text::ToUtf8(c.script);
    }
    EXPECT_EQ(run(u"'next run'"), "next run");
    EXPECT_EQ(Utf8(bounded->table->GetLog(bounded)), "");
    EXPECT_NE(session_.freeInterface(&bounded), 0);
}

// Deep recursion ends with a stack-overflow error and a cut trace, on the
// main thread and on a thread with a small stack (as the 32-bit Windows
// programs' is).
TEST_F(Interpreter, DeepRecursionEndsWithAStackOverflow) {
    static const std::u16string deep = u"function deep(n) { return deep(n + 1) + 1; }\ndeep(0)";
    static Interpreter* self = nullptr;
    self = this;
    const auto check = [] {
        EXPECT_EQ(self->Run(deep), "InternalError: stack overflow");
        const std::string log = self->Log();
        EXPECT_THAT(log, StartsWith("Uncaught InternalError: stack overflow\r\n"
                                    "\tat deep ([text]:1:"));
        EXPECT_THAT(log, MatchesRegex("([^\n]*\n){51}\t\\.\\.\\. [0-9]+ more frames left out"));
    };
    check();
    pthread_attr_t attr;
    ASSERT_EQ(::pthread_attr_init(&attr), 0);
    ASSERT_EQ(::pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    pthread_t thread;
    void* (*body)(void*) = [](void* check) -> void* {
        (*static_cast<void (**)()>(check))();
        return nullptr;
    };
    void (*call)() = check;
    ASSERT_EQ(::pthread_create(&thread, &attr, body, &call), 0);
    ::pthread_join(thread, nullptr);
    ::pthread_attr_destroy(&attr);
    EXPECT_EQ(Run(u"'after'"), "after");
}

// A pointer that the library did not make, or already released, is never
// read: operations answer an empty text, FreeZALInterface 0.
TEST_F(Interpreter, StaleOrForeignPointerGetsNothing) {
    ZalInstance* other = nullptr;
    ASSERT_NE(session_.getInterface(&other), 0);
    // The table and the pointer are saved before the release, which clears `other`; the table
    // cannot be fetched through a stale pointer afterwards.
    const ZAL_INTERFACE* table = other->table;
    ZalInstance* stale = other;
    ASSERT_NE(session_.freeInterface(&other), 0);
    // Has a genuine table but was not handed out by the library, so a valid-looking content is not
    // enough to be accepted.
    ZalInstance foreign{table};
    const std::u16string script = u"1";
    for (ZalInstance* pointer : {stale, &foreign}) {
        // freeInterface takes the pointer's address and clears it on success; the copy shows that
        // a refusal leaves it as it was.
        ZalInstance* copy = pointer;
        EXPECT_EQ(session_.freeInterface(&copy), 0);
        EXPECT_EQ(copy, pointer);
        EXPECT_EQ(text::View(table->RunText(pointer, script.c_str(), kNoParams, kRunMode)), u"");
        // The answer is empty, not "Cannot open script file", so the pointer is checked before the
        // name "1" matters.
        EXPECT_EQ(text::View(table->RunFile(pointer, script.c_str(), kNoParams, kRunMode)), u"");
        for (const ZalGetter get :
             {table->GetVersion, table->GetLog, table->GetVarStack, table->GetObjectStack,
              table->GetFunctionStack, table->GetParamStack})
            EXPECT_EQ(text::View(get(pointer)), u"");
    }
    EXPECT_EQ(Run(u"'still here'"), "still here");
}

}  // namespace
