// What the workbench costs on big interpreter texts, each figure next to the
// plainest work on the same data:
//   StrToList on a 10 MB text of 200,000 lines / a scan that only counts the
//   CR LF pairs of that text, and / adding the same 200,000 entries to the
//   same list from pieces found beforehand (what the entries alone cost: an
//   allocation and a copy each);
//   a click of Run whose log has 200,000 lines / setting the same lines into
//   the same Log control in one call;
//   a click of Run whose result has 100,000 characters / setting the same
//   text into the Result control alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "workbench/main.h"
#include "workbench/myfunc.h"
#include "workbench/qt/memo_widget.h"

namespace {

constexpr int kLines = 200000;

// 200,000 lines of 24 characters, each ended by CR LF: 10.4 MB of UTF-16.
text::WideString BigLog() {
    text::WideString log;
    log.reserve(kLines * 26);
    for (int i = 0; i < kLines; ++i) {
        text::WideString line = u"line " + text::FromUtf8(std::to_string(1000000 + i));
        line.resize(24, u'.');
        log += line + u"\r\n";
    }
    return log;
}

const text::WideString& Log() {
    static const text::WideString log = BigLog();
    return log;
}

void CountCrLf(benchmark::State& state) {
    const text::WideString& log = Log();
    for (auto _ : state) {
        size_t pairs = 0;
        for (size_t i = 1; i < log.size(); ++i) pairs += log[i - 1] == u'\r' && log[i] == u'\n';
        benchmark::DoNotOptimize(pairs);
    }
    state.SetBytesProcessed(state.iterations() * log.size() * sizeof(WideChar));
}

void SplitLines(benchmark::State& state) {
    const text::WideString& log = Log();
    TStringList list;
    for (auto _ : state) {
        StrToList(&list, log, u"0");
        benchmark::DoNotOptimize(list.Count());
    }
    if (list.Count() != kLines) state.SkipWithError("wrong number of entries");
    state.SetBytesProcessed(state.iterations() * log.size() * sizeof(WideChar));
}

// The entries that StrToList makes of the log, added from pieces cut out
// once beforehand: the list's own share of StrToList's time.
void AddTheSameEntries(benchmark::State& state) {
    const text::WideString& log = Log();
    const text::WideView whole = log;
    std::vector<text::WideView> pieces;
    TStringList split;
    StrToList(&split, log, u"0");
    size_t at = 0;
    for (const text::WideString& entry : split.Items()) {
        at = whole.find(entry, at);
        pieces.push_back(whole.substr(at, entry.size()));
        at += entry.size();
    }
    TStringList list;
    for (auto _ : state) {
        list.Clear();
        for (const text::WideView piece : pieces) list.Add(piece);
        benchmark::DoNotOptimize(list.Count());
    }
    if (list.Count() != kLines) state.SkipWithError("wrong number of entries");
    state.SetBytesProcessed(state.iterations() * log.size() * sizeof(WideChar));
}

memo::MemoWidget* LogControl() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* log = window->findChild<memo::MemoWidget*>("Log")) return log;
    }
    return nullptr;
}

void ClickWithBigLog(benchmark::State& state) {
    for (auto _ : state) {
        IDEForm->RunClick(IDEForm->Run);
        QApplication::processEvents();
    }
    if (IDEForm->Log->Lines->Count() != kLines) state.SkipWithError("the click did not run");
}

void SetSameTextInOneCall(benchmark::State& state) {
    QString shown;
    for (const text::WideString& entry : IDEForm->Log->Lines->Items()) {
        if (!shown.isEmpty()) shown += u'\n';
        for (const WideChar c : entry) {
            if (c != u'\n') shown += QChar(c);
        }
    }
    memo::MemoWidget* log = LogControl();
    for (auto _ : state) {
        log->SetPlainText(shown);
        QApplication::processEvents();
    }
}

// The result: words up to 100,000 characters.
const text::WideString& LongResult() {
    static const text::WideString result = [] {
        text::WideString words = u"Start";
        while (words.size() < 100000) words += u" word";
        words.resize(100000);
        return words;
    }();
    return result;
}

QLineEdit* ResultControl() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* result = window->findChild<QLineEdit*>("Result")) return result;
    }
    return nullptr;
}

// From here on the interpreter answers Run with the long result and a short
// log.
void AnswerWithTheLongResult(const std::filesystem::path& texts) {
    static bool done = false;
    if (done) return;
    done = true;
    const text::WideString& result = LongResult();
    testing_support::WriteFile(texts / "RunText.utf16",
                               std::string(reinterpret_cast<const char*>(result.data()),
                                           result.size() * sizeof(WideChar)));
    std::filesystem::remove(texts / "GetLog.utf16");
}

void ClickWithLongResult(benchmark::State& state, std::filesystem::path texts) {
    AnswerWithTheLongResult(texts);
    QLineEdit* result = ResultControl();
    for (auto _ : state) {
        // Each round shows the text anew, as the first click does.
        state.PauseTiming();
        result->clear();
        QApplication::processEvents();
        state.ResumeTiming();
        IDEForm->RunClick(IDEForm->Run);
        QApplication::processEvents();
    }
    if (IDEForm->Result->GetText().size() != LongResult().size()) {
        state.SkipWithError("the click did not show the result");
    }
}

void SetSameResultAlone(benchmark::State& state) {
    const QString shown =
        QString::fromUtf16(LongResult().data(), static_cast<qsizetype>(LongResult().size()));
    QLineEdit* result = ResultControl();
    for (auto _ : state) {
        state.PauseTiming();
        result->clear();
        QApplication::processEvents();
        state.ResumeTiming();
        result->setText(shown);
        QApplication::processEvents();
    }
}

// --- find and replace in Text --------------------------------------------------

// 16 MiB of script lines, with the one match at the very end.
const text::WideString& BigScript() {
    static const text::WideString script = [] {
        text::WideString lines;
        const text::WideString line = u"var total = count(items) + 1;\r\n";
        while (lines.size() * sizeof(WideChar) < 16u * 1024 * 1024) lines += line;
        return lines + u"needle";
    }();
    return script;
}

void GetTextOfBigScript(benchmark::State& state) {
    IDEForm->Text->SetText(BigScript());
    for (auto _ : state) benchmark::DoNotOptimize(IDEForm->Text->GetText());
}

void FindInBigScript(benchmark::State& state, bool matchCase) {
    IDEForm->Text->SetText(BigScript());
    toolkit::FindRequest request;
    request.what = u"NEEDLE";
    request.matchCase = matchCase;
    if (matchCase) request.what = u"needle";
    for (auto _ : state) {
        IDEForm->Text->Select(0, 0);
        IDEForm->FindRequested(request);
    }
    if (IDEForm->Text->Selection().first != BigScript().size() - 6) {
        state.SkipWithError("the match was not selected");
    }
}

// 100,000 lines, each with one match.
const text::WideString& ManyMatches() {
    static const text::WideString script = [] {
        text::WideString lines;
        for (int i = 0; i < 100000; ++i) lines += u"total = total + item;\r\n";
        return lines;
    }();
    return script;
}

void ReplaceAllMatches(benchmark::State& state) {
    toolkit::FindRequest request;
    request.action = toolkit::FindRequest::Action::ReplaceAll;
    request.what = u"item";
    request.with = u"items[i]";
    for (auto _ : state) {
        state.PauseTiming();
        IDEForm->Text->SetText(ManyMatches());
        state.ResumeTiming();
        IDEForm->FindRequested(request);
    }
}

void SetTextOfTheReplacedScript(benchmark::State& state) {
    IDEForm->Text->SetText(ManyMatches());
    toolkit::FindRequest request;
    request.action = toolkit::FindRequest::Action::ReplaceAll;
    request.what = u"item";
    request.with = u"items[i]";
    IDEForm->FindRequested(request);
    const text::WideString replaced = IDEForm->Text->GetText();
    for (auto _ : state) IDEForm->Text->SetText(replaced);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qt(argc, argv);
    testing_support::TempDir texts;
    const text::WideString& log = Log();
    testing_support::WriteFile(
        texts.path() / "GetLog.utf16",
        std::string(reinterpret_cast<const char*>(log.data()), log.size() * sizeof(WideChar)));
    setenv("ZAL_DOUBLE_TEXTS", texts.path().c_str(), 1);
    unsetenv("ZAL_DOUBLE_RECORD");

    TApplication application(toolkit::NewApp());
    application.CreateForm(IDEForm);
    IDEForm->Show();
    QApplication::processEvents();

    benchmark::RegisterBenchmark("CountCrLf/10MB", CountCrLf)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("StrToList/10MB", SplitLines)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AddTheSameEntries/10MB", AddTheSameEntries)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RunClick/log200000", ClickWithBigLog)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SetPlainText/log200000", SetSameTextInOneCall)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RunClick/result100000", ClickWithLongResult, texts.path())
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SetText/result100000", SetSameResultAlone)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("GetText/16MiB", GetTextOfBigScript)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Find/16MiB/ignoring case", FindInBigScript, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Find/16MiB/matching case", FindInBigScript, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReplaceAll/100000", ReplaceAllMatches)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SetText/replaced100000", SetTextOfTheReplacedScript)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // What the benchmarks left in Text is nothing to ask about.
    IDEForm->SavedText = IDEForm->Text->GetText();
    IDEForm->Close();
    return 0;
}
