// The four stack listings over 1,000,000 globals against the script that made
// those globals, in the project's ZAL.dll loaded as the programs load it.
//
//   MakeGlobals    a fresh interface runs the script (creation not timed)
//   FourListings   the variable, object, parameter and function stacks of an
//                  interface that has just run it (each run starts afresh,
//                  so the script is run again, untimed, before each round)
//
// Target: FourListings / MakeGlobals <= 1.0. The ratio of the mean real times
// is printed at the end. The globals are a mix, as a script leaves them:
// numbers, strings, small objects and arrays, and functions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "interpreter/session.h"

namespace {

constexpr char16_t kMakeGlobals[] =
    uR"(
    (function (g) {
        for (var i = 0; i < 1000000; i++) {
            switch (i % 5) {
            case 0: g['n' + i] = i * 1.5; break;
            case 1: g['s' + i] = 'text ' + i; break;
            case 2: g['o' + i] = {id: i, name: 'item'}; break;
            case 3: g['a' + i] = [i, i + 1]; break;
            default: g['f' + i] = function (x, y) { return x + y; };
            }
        }
    })(this);
)";

zal::InterpreterSession Open() {
    zal::InterpreterSession session;
    if (zal::Open(session, kLibraryName) != zal::BindResult::Bound) {
        std::fprintf(stderr, "cannot bind to %s\n", kLibraryName);
        std::abort();
    }
    return session;
}

std::size_t Length(WideText text) {
    std::size_t n = 0;
    while (text && text[n]) ++n;
    return n;
}

void MakeGlobals(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        zal::InterpreterSession session = Open();
        ZalInstance* zal = session.instance;
        state.ResumeTiming();
        benchmark::DoNotOptimize(zal->table->RunText(zal, kMakeGlobals, kNoParams, kRunMode));
        state.PauseTiming();
        zal::Close(session);
        state.ResumeTiming();
    }
}

void FourListings(benchmark::State& state) {
    zal::InterpreterSession session = Open();
    ZalInstance* zal = session.instance;
    std::size_t chars = 0;
    for (auto _ : state) {
        // Each run starts afresh: the globals are made again, untimed.
        state.PauseTiming();
        zal->table->RunText(zal, kMakeGlobals, kNoParams, kRunMode);
        state.ResumeTiming();
        chars = Length(zal->table->GetVarStack(zal)) + Length(zal->table->GetObjectStack(zal)) +
                Length(zal->table->GetParamStack(zal)) + Length(zal->table->GetFunctionStack(zal));
    }
    state.counters["listing_chars"] = static_cast<double>(chars);
    zal::Close(session);
}

BENCHMARK(MakeGlobals)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(FourListings)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Keeps each benchmark's mean real time for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration)
                seconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (seconds_.contains("MakeGlobals") && seconds_.contains("FourListings")) {
            std::printf("FourListings / MakeGlobals = %.2f (target <= 1.0)\n",
                        seconds_["FourListings"] / seconds_["MakeGlobals"]);
        }
    }

private:
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
