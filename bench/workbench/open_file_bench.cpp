// What opening a degenerate script file costs the workbench on Qt: the time
// from the open until the window has painted it, the memory it takes (the
// process's peak resident size before and after), and the processor time the
// window uses while it sits idle with the caret in the script, next to the
// file's size, and the time a key typed at the end of the file takes, and at
// its start. One file per run, so that each peak is its own:
//
//   open_file_bench empty-lines|short-lines|one-line [MiB]
//
// empty-lines: "\n" repeated; short-lines: "x\n" repeated; one-line: "x"
// repeated; 16 MiB unless told.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/process.h"
#include "workbench/main.h"

namespace {

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: open_file_bench empty-lines|short-lines|one-line [MiB]\n", stderr);
        return 2;
    }
    const std::string kind = argv[1];
    const size_t size = (argc > 2 ? std::stoul(argv[2]) : 16) * 1024 * 1024 - 1;
    std::string bytes;
    if (kind == "empty-lines") {
        bytes.assign(size, '\n');
    } else if (kind == "short-lines") {
        for (bytes.reserve(size); bytes.size() + 2 <= size;) bytes += "x\n";
    } else if (kind == "one-line") {
        bytes.assign(size, 'x');
    } else {
        std::fprintf(stderr, "unknown file kind %s\n", kind.c_str());
        return 2;
    }
    testing_support::TempDir dir;
    const auto path = dir.path() / "degenerate.es";
    testing_support::WriteFile(path, bytes);
    bytes = std::string();

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qt(argc, argv);
    TApplication application(toolkit::NewApp());
    application.CreateForm(IDEForm);
    IDEForm->Show();
    QApplication::processEvents();
    const long before = PeakKiB();

    QElapsedTimer timer;
    timer.start();
    IDEForm->OpenFile(text::FromUtf8(path.string()));
    QApplication::processEvents();
    IDEForm->Text->SetFocus();
    QApplication::processEvents();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const long after = PeakKiB();

    const double idleFrom = CpuSeconds();
    QTest::qWait(5000);
    const double idle = (CpuSeconds() - idleFrom) / 5.0;

    // Typing at the end of the file and at its start: each key drawn before
    // the next.
    QWidget* script = QApplication::focusWidget();
    const auto typeAfter = [&](Qt::Key move) {
        QTest::keyClick(script, move, Qt::ControlModifier);
        QApplication::processEvents();
        constexpr int kKeys = 20;
        timer.restart();
        for (int i = 0; i < kKeys; ++i) {
            QTest::keyClick(script, Qt::Key_A);
            script->repaint();
        }
        return static_cast<double>(timer.nsecsElapsed()) / 1e6 / kKeys;
    };
    const double atEnd = typeAfter(Qt::Key_End);
    const double atStart = typeAfter(Qt::Key_Home);

    std::printf(
        "%-12s file %6.1f MiB  open %7.2f s  peak %8.1f MiB (%+.1f MiB, %.1f x the file)  "
        "idle %5.1f %% of a core  a key at the end %6.2f ms, at the start %6.2f ms  %s\n",
        kind.c_str(), static_cast<double>(size) / 1048576.0, seconds,
        static_cast<double>(after) / 1024.0, static_cast<double>(after - before) / 1024.0,
        static_cast<double>(after - before) * 1024.0 / static_cast<double>(size), idle * 100.0,
        atEnd, atStart, text::ToUtf8(IDEForm->Log->Lines->Items().back()).c_str());
    // What was typed is not to be saved: closing asks nothing.
    IDEForm->SavedText = IDEForm->Text->GetText();
    IDEForm->Close();
    return 0;
}
