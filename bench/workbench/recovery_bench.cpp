// What keeping the recovery copy of a 16 MiB script costs, next to the
// plainest writes of the same bytes to the same file system:
//   the copy and its record written from the script's text (encoding, the
//   hash the record keeps, the safe replace of both files) /
//   the same bytes, already encoded, written by a safe replace alone
//   (flushed to the disk, then renamed over the old file) /
//   the same bytes written into the file in place, not flushed.
// Each write of the copy is of a changed script (one character differs), as
// a copy of the same script is not written again.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/file.h"
#include "tests/support/process.h"
#include "workbench/recovery.h"

namespace {

constexpr size_t kSize = size_t{16} * 1024 * 1024;

// 16 MiB of script: lines of 63 characters and CR LF.
const text::WideString& Script() {
    static const text::WideString script = [] {
        text::WideString text;
        text.reserve(kSize);
        while (text.size() + 65 <= kSize) {
            text.append(63, u'x');
            text.append(u"\r\n");
        }
        text.resize(kSize, u'x');
        return text;
    }();
    return script;
}

const std::string& Bytes() {
    static const std::string bytes = text::ToUtf8(Script());
    return bytes;
}

testing_support::TempDir& Folder() {
    static testing_support::TempDir dir;
    return dir;
}

text::WideString FileIn(const char* name) {
    return text::FromUtf8((Folder().path() / name).string());
}

void RecoveryCopy(benchmark::State& state) {
    setenv("XDG_STATE_HOME", (Folder().path() / "state").c_str(), 1);
    recovery::Copy copy(u"zalbench");
    text::WideString script = Script();
    const recovery::Origin origin;
    for (auto _ : state) {
        script[0] = script[0] == u'x' ? u'y' : u'x';
        if (!copy.Write(script, origin).empty()) state.SkipWithError("the copy was not written");
    }
    copy.Close();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Bytes().size()));
}

void SafeReplace(benchmark::State& state) {
    const text::WideString name = FileIn("safe.es");
    std::string why;
    for (auto _ : state) {
        if (!file::ReplaceSafely(name, Bytes(), why)) state.SkipWithError(why.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Bytes().size()));
}

void BareWrite(benchmark::State& state) {
    const text::WideString name = FileIn("bare.es");
    for (auto _ : state) {
        if (file::Write(name, Bytes(), file::Mode::Replace) != file::Outcome::Written) {
            state.SkipWithError("the file was not written");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Bytes().size()));
}

BENCHMARK(RecoveryCopy)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(SafeReplace)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BareWrite)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
