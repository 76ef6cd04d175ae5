// zalrun with the project's ZAL.dll on the constructs scripts use today: each
// script, run from a script.es on disk, and its result and log as any current
// engine gives them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/support/process.h"

namespace {

using namespace testing_support;

// The text between `from` and `to` in zalrun's output, CR LF as LF.
std::string Between(const std::string& out, std::string_view from, std::string_view to) {
    const std::size_t start = out.find(from);
    if (start == std::string::npos) return "(no " + std::string(from) + ")";
    const std::size_t begin = start + from.size();
    const std::size_t end = out.find(to, begin);
    std::string piece = out.substr(begin, end == std::string::npos ? end : end - begin);
    std::string lf;
    for (const char c : piece)
        if (c != '\r') lf += c;
    return lf;
}

TEST(ZalrunModern, RunsTheConstructsScriptsUseToday) {
    const struct {
        const char* script;
        const char* result;
        const char* log;
    } cases[] = {
        {"let a = 1; const b = 2; { let a = 10; } a + b", "3", ""},
        {"const sq = x => x * x; [1, 2, 3].map(sq).join()", "1,4,9", ""},
        {"const who = 'you'; `hi ${who}, ${1 + 1}`", "hi you, 2", ""},
        {"class A { #n = 1; get n() { return this.#n; } static make() { return new A(); } }\n"
         "class B extends A { twice() { return super.n * 2; } }\nnew B().twice()",
         "2", ""},
        {"const {x, y: [, second], ...rest} = {x: 1, y: [2, 3], z: 4, w: 5};\n"
         "[x, second, Object.keys(rest)].join(' ')",
         "1 3 z,w", ""},
        {"Math.max(...[3, 9, 4]) + [...'ab'].length", "11", ""},
        {"let s = 0; for (const v of [1, 2, 3]) s += v; s", "6", ""},
        {"const m = new Map([['k', 1]]); const t = new Set([1, 1, 2]); m.get('k') + t.size", "3",
         ""},
        {"const s = Symbol('tag'); typeof s + ' ' + s.description", "symbol tag", ""},
        {"function* g() { yield 1; yield 2; } [...g()].join()", "1,2", ""},
        {"Promise.resolve(5).then(v => print('then', v)); 'sync'", "sync", "then 5"},
        {"(async () => { const v = await Promise.resolve(7); print('awaited', v); })(); 'started'",
         "started", "awaited 7"},
        {"const p = new Proxy({}, {get: (t, k) => k.toUpperCase()}); p.abc", "ABC", ""},
        {"(2n ** 64n).toString()", "18446744073709551616", ""},
        {"const o = {a: {b: null}}; String(o?.a?.b?.c) + ' ' + (o.x ?? 'fallback')",
         "undefined fallback", ""},
        {"[[1, [2]], 3].flat(2).includes(2) + ' ' + [1, 2, 3].at(-1)", "true 3", ""},
        {"Object.entries({a: 1, b: 2}).map(([k, v]) => k + v).join()", "a1,b2", ""},
        {"'5'.padStart(3, '0') + ' ' + 'a-b-c'.replaceAll('-', '+')", "005 a+b+c", ""},
        {"'2024-05'.match(/(?<year>\\d+)-(?<month>\\d+)/).groups.month", "05", ""},
        {"'price: $42'.match(/(?<=\\$)\\d+/)[0]", "42", ""},
        {"/^.$/u.test('\\u{1F600}') + ' ' + '\\u{1F600}'.length", "true 2", ""},
        {"const u = new Uint8Array([255, 256]); u.join()", "255,0", ""},
        {"typeof globalThis.print", "function", ""},
        {"const out = []; for (var i in [10, 20, 30]) out.push(i); out.join()", "0,1,2", ""},
        {"Object.keys([10, 20]).join()", "0,1", ""},
        {"JSON.stringify({b: 1, a: 2})", "{\"b\":1,\"a\":2}", ""},
        {"label: for (const i of [1, 2]) { for (const j of [1, 2]) { if (j === 2) continue label; "
         "print(i, j); } } 'done'",
         "done", "1 1\n2 1"},
        {"print({a: 1, list: [1, 'two']}, new Set(['x'])); 'printed'", "printed",
         "{a: 1, list: [1, \"two\"]} Set(1) {\"x\"}"},
        {"let o; o.field", "TypeError: cannot read property 'field' of undefined",
         "Uncaught TypeError: cannot read property 'field' of undefined\n"
         "\tat <eval> (script.es:1:9)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        TempDir dir;
        WriteFile(dir.path() / "script.es", c.script);
        ProcessOptions options;
        options.directory = dir.path();
        options.env = {{"LC_ALL", "C.UTF-8"}};
        const ProcessResult run = RunProcess(ZALRUN_PATH, {}, options);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(Between(run.out, "Result: ", "\n+++Log+++\n"), c.result);
        EXPECT_EQ(Between(run.out, "+++Log+++\n", "\n+++Variable stack+++"), c.log);
    }
}

}  // namespace
