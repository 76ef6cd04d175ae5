// The memo beside QPlainTextEdit, typed into as users type: through a real X
// server. The test starts its own virtual screen (Xvfb), shows both editors
// in windows of their own on it, and for each step gives one the keyboard
// focus, makes the step's key events in the server (XTest: keys of the
// layout in force, set as setxkbmap sets it, the us, ru and de layouts with
// their dead keys; characters the keymap lacks, each bound in turn to a
// spare key as on-screen keyboards, text expanders and xdotool type them;
// xdotool itself), then does the same to the other, and compares text, caret
// and selection. The events go through Qt's X11 keyboard code and its
// compose input method as a user's do. A middle click and text dragged with
// the mouse (xdotool) are compared too.
//
//   workbench_memo_x11_test                      the fixed cases (ctest)
//   workbench_memo_x11_test --campaign SEED STEPS [SEED STEPS...]
//       random runs of that many steps each; a run that ends with the two
//       editors apart is shrunk to the fewest steps that still part them,
//       which are printed. Exits 1 when any run found a difference.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/x_keys.h"
#include "tests/support/x_screen.h"
#include "tests/workbench/marked_text.h"
#include "workbench/qt/memo_widget.h"

void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using memo::MemoWidget;

// The tools the test needs; missing, it fails (scripts/deps.sh installs them).
QString Tool(const char* name) {
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (found.isEmpty()) {
        fprintf(stderr,
                "workbench_memo_x11_test: %s is missing (Debian packages xvfb, xdotool, "
                "x11-xkb-utils; bash scripts/deps.sh installs them)\n",
                name);
        std::exit(2);
    }
    return found;
}

using marked::Escaped;

// Runs a program to its end while the event loop goes on, so that the
// windows take their events as they come, as from a user; its exit status,
// or -1 when it failed to start or did not end within 20 s.
int Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (process.state() != QProcess::NotRunning) loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// One step of a run.
struct Step {
    enum Kind {
        Layout,    // setxkbmap with these arguments, for both
        Keys,      // xdotool key with these key symbols (keys of the layout)
        Type,      // xdotool type, as it types: what the layout lacks bound in turn
        Unmapped,  // the characters, each bound in turn to a spare key by the test
    } kind;
    QStringList args;
};

QString Name(const Step& step) {
    static const char* kinds[] = {"layout", "key", "type", "unmapped"};
    QString name = kinds[step.kind];
    for (const QString& arg : step.args) name += ' ' + Escaped(arg);
    return name;
}

Step Layout(const QString& layout) { return {Step::Layout, layout.split(' ')}; }
Step Keys(const QString& keys) { return {Step::Keys, keys.split(' ')}; }
Step Type(const QString& text) { return {Step::Type, {text}}; }
Step Unmapped(const QString& text) { return {Step::Unmapped, {text}}; }

class Harness : public QObject {
public:
    Harness(xkeys::Keyboard& keyboard, QString xdotool, QString setxkbmap)
        : keyboard_(keyboard), xdotool_(std::move(xdotool)), setxkbmap_(std::move(setxkbmap)) {
        qApp->installEventFilter(this);
        memo.SetWantTabs(true);
        qt.setLineWrapMode(QPlainTextEdit::NoWrap);
        qt.setTabStopDistance(8 * QFontMetricsF(qt.font()).averageCharWidth());
        int x = 0;
        for (QWidget* editor : {static_cast<QWidget*>(&qt), static_cast<QWidget*>(&memo)}) {
            editor->setGeometry(x + 10, 10, 400, 300);
            editor->show();
            x += 440;
        }
        SetLayout({"us"});
    }

    QString QtShown() const {
        QString text = qt.document()->toRawText();
        text.replace(QChar::ParagraphSeparator, u'\n');
        const QTextCursor cursor = qt.textCursor();
        return marked::Marked(text, cursor.position(), cursor.anchor());
    }
    QString MemoShown() const {
        return marked::Marked(memo.PlainText(), memo.Position(), memo.Anchor());
    }

    void Start(const QString& marks) {
        const marked::Unmarked start = marked::Unmark(marks);
        qt.setPlainText(start.text);
        QTextCursor cursor = qt.textCursor();
        cursor.setPosition(static_cast<int>(start.anchor));
        cursor.setPosition(static_cast<int>(start.caret), QTextCursor::KeepAnchor);
        qt.setTextCursor(cursor);
        memo.SetPlainText(start.text);
        memo.ClearUndo();
        memo.Select(start.anchor, start.caret);
        if (layout_ != QStringList{"us"}) SetLayout({"us"});
    }

    // Runs the steps on both; the first after which they differ, described.
    QString Differs(const std::vector<Step>& steps) {
        QString before = QtShown();
        for (size_t i = 0; i < steps.size(); ++i) {
            const QString done = Do(steps[i]);
            if (!done.isEmpty())
                return QString("step %1 (%2): %3").arg(i).arg(Name(steps[i]), done);
            const QString want = QtShown(), got = MemoShown();
            if (want != got) {
                return QString("step %1 (%2) from %3: QPlainTextEdit %4, memo %5")
                    .arg(i)
                    .arg(Name(steps[i]), Escaped(before), Escaped(want), Escaped(got));
            }
            before = want;
        }
        return {};
    }

    QPlainTextEdit qt;
    MemoWidget memo;

private:
    // The step done to one editor and then the other; an error when the
    // events did not reach them.
    QString Do(const Step& step) {
        if (step.kind == Step::Layout) {
            SetLayout(step.args);
            return {};
        }
        for (QWidget* editor : {static_cast<QWidget*>(&qt), static_cast<QWidget*>(&memo)}) {
            const QString before = Shown(editor);
            for (int attempt = 0;; ++attempt) {
                QString error = Focus(editor);
                if (error.isEmpty()) error = Send(step, attempt);
                if (error.isEmpty()) error = Settle(editor);
                if (!error.isEmpty()) return error;
                // xdotool binds what the layout lacks to a spare key and
                // unbinds it again on its own time: a program that reads
                // the keymap after that (a loaded machine) gets no character.
                // That is the server's race, not the editor's: the step goes
                // again, slower, from where it started.
                if (step.kind != Step::Type || attempt == 3 ||
                    Shown(editor) == Typed(before, step.args.front())) {
                    break;
                }
                Restore(editor, before);
            }
        }
        return {};
    }

    QString Shown(QWidget* editor) const { return editor == &qt ? QtShown() : MemoShown(); }

    // The marked text with the characters typed at the caret, over the
    // selection.
    static QString Typed(const QString& marks, const QString& typed) {
        const marked::Unmarked was = marked::Unmark(marks);
        const qsizetype from = std::min(was.caret, was.anchor),
                        to = std::max(was.caret, was.anchor);
        QString text = was.text;
        text.replace(from, to - from, typed);
        return marked::Marked(text, from + typed.size(), from + typed.size());
    }

    void Restore(QWidget* editor, const QString& marks) {
        const marked::Unmarked was = marked::Unmark(marks);
        if (editor == &qt) {
            qt.setPlainText(was.text);
            QTextCursor cursor = qt.textCursor();
            cursor.setPosition(static_cast<int>(was.anchor));
            cursor.setPosition(static_cast<int>(was.caret), QTextCursor::KeepAnchor);
            qt.setTextCursor(cursor);
        } else {
            memo.SetPlainText(was.text);
            memo.Select(was.anchor, was.caret);
        }
    }

    QString Send(const Step& step, int attempt) {
        switch (step.kind) {
            case Step::Keys: {
                QStringList args{"key", "--delay", "5"};
                args += step.args;
                if (Run(xdotool_, args) != 0) return "xdotool key failed";
                return {};
            }
            case Step::Type: {
                const QString delay = QString::number(40 << (2 * attempt));
                if (Run(xdotool_, {"type", "--delay", delay, step.args.front()}) != 0) {
                    return "xdotool type failed";
                }
                return {};
            }
            case Step::Unmapped:
                return TypeUnmapped(step.args.front());
            case Step::Layout:
                break;
        }
        return {};
    }

    // Each character bound in turn to the spare key and typed with it, the
    // editor having taken each change of the keymap before the key comes.
    QString TypeUnmapped(const QString& text) {
        for (const char32_t c : text.toUcs4()) {
            const unsigned long keysym =
                (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0x100) ? c : 0x01000000 | c;
            bool shift = false;
            const int mapped = keyboard_.KeycodeOf(keysym, &shift);
            if (mapped) {
                if (shift) keyboard_.Press(shiftKey_, true);
                keyboard_.Tap(mapped);
                if (shift) keyboard_.Press(shiftKey_, false);
                continue;
            }
            keyboard_.Bind(keyboard_.Spare(), keysym);
            QString error = Settle(focused_);
            keyboard_.Tap(keyboard_.Spare());
            if (error.isEmpty()) error = Settle(focused_);
            keyboard_.Bind(keyboard_.Spare(), 0);
            if (error.isEmpty()) error = Settle(focused_);
            if (!error.isEmpty()) return error;
        }
        return {};
    }

    void SetLayout(const QStringList& layout) {
        // Options left by an earlier layout go first.
        Run(setxkbmap_, QStringList{"-option", ""} + layout);
        layout_ = layout;
        keyboard_.FindSpareKeys();
        bool shift = false;
        shiftKey_ = keyboard_.KeycodeOf(0xFFE1, &shift);  // Shift_L
        // Both take the new keymap before any key comes.
        for (QWidget* editor : {static_cast<QWidget*>(&qt), static_cast<QWidget*>(&memo)}) {
            Focus(editor);
            Settle(editor);
        }
    }

    QString Focus(QWidget* editor) {
        focused_ = editor;
        editor->activateWindow();
        editor->setFocus();
        QElapsedTimer waited;
        waited.start();
        while (QApplication::focusWidget() != editor || !editor->isActiveWindow()) {
            if (waited.elapsed() > 5000) return "the editor did not take the focus";
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return {};
    }

    // Waits until the editor has taken every event the server made so far:
    // the marker key, which binds nothing, comes after them.
    QString Settle(QWidget* editor) {
        markerTo_ = nullptr;
        markerDone_ = false;
        keyboard_.Tap(keyboard_.Marker());
        keyboard_.Sync();
        QElapsedTimer waited;
        waited.start();
        while (!markerDone_) {
            if (waited.elapsed() > 5000) return "the events did not arrive";
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        if (markerTo_ != editor) return "the keys went to another widget";
        return {};
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease ||
            type == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            // The marker goes on from the window to the widget with the
            // focus, which does not get it.
            if (static_cast<int>(key->nativeScanCode()) == keyboard_.Marker() &&
                watched->isWidgetType()) {
                if (type == QEvent::KeyPress) markerTo_ = watched;
                if (type == QEvent::KeyRelease) markerDone_ = true;
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

    xkeys::Keyboard& keyboard_;
    QString xdotool_, setxkbmap_;
    QStringList layout_;
    int shiftKey_ = 0;
    QWidget* focused_ = nullptr;
    QObject* markerTo_ = nullptr;
    bool markerDone_ = false;
};

Harness* harness = nullptr;

struct Case {
    const char* what;
    const char* start;
    std::vector<Step> steps;
    const char* expected;  // what QPlainTextEdit shows at the end, as a check of the path
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

const QString kRussian = QString::fromUtf8("\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");

std::vector<Case> Cases() {
    return {
        {"us keys: letters, Shift, moves, deletes, Enter, Tab",
         "|",
         {Keys("h e l l o space W o r l d"), Keys("Left Left shift+Home BackSpace"),
          Keys("Return Tab x ctrl+a Delete"), Keys("a ctrl+z ctrl+z")},
         nullptr},
        {"ru: a Russian word on the layout's own keys",
         "|",
         {Layout("ru"),
          Keys("Cyrillic_pe Cyrillic_er Cyrillic_i Cyrillic_ve Cyrillic_ie Cyrillic_te"),
          Keys("space shift+Cyrillic_ie Cyrillic_io Cyrillic_hardsign"),
          Keys("BackSpace Left ctrl+Left ctrl+Right")},
         "привет Её|"},
        {"ru: Ctrl with the layout's keys (Ctrl+Z's key undoes, Ctrl+A's selects)",
         "ab|",
         {Layout("ru"), Keys("Cyrillic_ya Cyrillic_che"), Keys("ctrl+Cyrillic_ya"),
          Keys("ctrl+Cyrillic_ef"), Keys("Cyrillic_sha")},
         nullptr},
        {"ru: a Russian word typed as xdotool types it",
         "|",
         {Layout("ru"), Type(kRussian)},
         "привет|"},
        // The group is the server's, not the window's: each step switches
        // it back, so that both editors start the step in the same group.
        {"us,ru with the group switched",
         "|",
         {Layout("-layout us,ru -option grp:caps_toggle"),
          Keys("a b Caps_Lock Cyrillic_a Caps_Lock"), Keys("Caps_Lock f d Caps_Lock c")},
         nullptr},
        {"de: dead keys and AltGr",
         "|",
         {Layout("de"), Keys("dead_acute e dead_circumflex a"), Keys("dead_grave space"),
          Keys("dead_acute x"), Keys("z y adiaeresis ssharp at EuroSign")},
         nullptr},
        {"us: a burst of characters the keymap lacks, bound in turn to a spare key",
         "|",
         {Unmapped("aжbю😀c"), Unmapped(kRussian), Unmapped("€ ñ ☃ 𝄞")},
         "aжbю😀cпривет€ ñ ☃ 𝄞|"},
        {"us: the same burst as xdotool types it", "|", {Type("aжbю😀c")}, "aжbю😀c|"},
        {"de: what the layout lacks, after dead keys",
         "x|",
         {Layout("de"), Keys("dead_acute e"), Unmapped("ж😀"), Keys("dead_circumflex o")},
         "xéж😀ô|"},
        {"typing over a selection through the server",
         "a^bc|d",
         {Keys("x"), Keys("shift+Left shift+Left"), Unmapped("ж"), Layout("ru"),
          Keys("shift+Left Cyrillic_zhe")},
         nullptr},
    };
}

class X11 : public testing::TestWithParam<Case> {};

TEST_P(X11, TheMemoTakesWhatQPlainTextEditTakes) {
    const Case& c = GetParam();
    harness->Start(QString::fromUtf8(c.start));
    EXPECT_EQ(harness->Differs(c.steps).toStdString(), "");
    if (c.expected) {
        EXPECT_EQ(harness->QtShown(), QString::fromUtf8(c.expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, X11, testing::ValuesIn(Cases()));

// Text dragged with the mouse through the server and dropped in the same
// editor, after the selection, onto it and before it: the text moves, the
// caret after it, as in QPlainTextEdit.
TEST(X11Mouse, TextDraggedWithinTheEditor) {
    const QString xdotool = Tool("xdotool");
    const auto settle = [] {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    for (const int target : {9, 6, 1}) {
        harness->Start("abc ^def| ghi jk");
        for (QAbstractScrollArea* editor : {static_cast<QAbstractScrollArea*>(&harness->qt),
                                            static_cast<QAbstractScrollArea*>(&harness->memo)}) {
            editor->activateWindow();
            editor->setFocus();
            settle();
            const auto place = [&](int at) {
                QRect rect = harness->memo.RectAt(at);
                if (editor == &harness->qt) {
                    QTextCursor cursor(harness->qt.document());
                    cursor.setPosition(at);
                    rect = harness->qt.cursorRect(cursor);
                }
                return editor->viewport()->mapToGlobal(QPoint(rect.left() + 1, rect.center().y()));
            };
            const QPoint from = place(5), to = place(target);
            const auto x = [](const QPoint& p, int dx = 0) { return QString::number(p.x() + dx); };
            const auto y = [](const QPoint& p) { return QString::number(p.y()); };
            ASSERT_EQ(::Run(xdotool, {"mousemove", "--sync",    x(from),     y(from), "mousedown",
                                      "1",         "mousemove", x(from, 15), y(from), "sleep",
                                      "0.1",       "mousemove", x(to),       y(to),   "sleep",
                                      "0.1",       "mousemove", x(to, 1),    y(to),   "sleep",
                                      "0.1",       "mouseup",   "1",         "sleep", "0.1"}),
                      0);
            settle();
        }
        EXPECT_EQ(harness->MemoShown(), harness->QtShown()) << "dropped at " << target;
    }
}

// A middle click pastes the selection the system shares where the button
// comes up, as in QPlainTextEdit: the press alone changes nothing.
TEST(X11Mouse, AMiddleClickPastesWhereTheButtonComesUp) {
    harness->Start("|abc def");
    QGuiApplication::clipboard()->setText("xy", QClipboard::Selection);
    const auto middleClick = [](QAbstractScrollArea* editor, const QRect& at) {
        QTest::mousePress(editor->viewport(), Qt::MiddleButton, {}, QPoint(5, at.center().y()));
        const QString before = editor == &harness->qt ? harness->QtShown() : harness->MemoShown();
        EXPECT_EQ(before, "|abc def");
        QTest::mouseRelease(editor->viewport(), Qt::MiddleButton, {},
                            QPoint(at.left() + 1, at.center().y()));
    };
    QTextCursor cursor(harness->qt.document());
    cursor.setPosition(4);
    middleClick(&harness->qt, harness->qt.cursorRect(cursor));
    middleClick(&harness->memo, harness->memo.RectAt(4));
    EXPECT_EQ(harness->QtShown(), "abc xy|def");
    EXPECT_EQ(harness->MemoShown(), harness->QtShown());
}

// --- the campaign ------------------------------------------------------------

Step RandomStep(std::mt19937& random, int& layout) {
    static const char* usKeys[] = {
        "a",          "b",           "space",     "period",     "Left",           "Right",
        "Home",       "End",         "BackSpace", "Delete",     "Return",         "Tab",
        "shift+Left", "shift+Right", "ctrl+Left", "ctrl+Right", "ctrl+BackSpace", "ctrl+z",
        "ctrl+a",     "Up",          "Down"};
    static const char* ruKeys[] = {
        "Cyrillic_pe", "Cyrillic_er",      "Cyrillic_zhe", "Cyrillic_ya", "shift+Cyrillic_a",
        "Cyrillic_io", "ctrl+Cyrillic_ya", "space",        "BackSpace",   "Left"};
    static const char* deKeys[] = {"dead_acute e",
                                   "dead_circumflex a",
                                   "dead_grave space",
                                   "dead_acute x",
                                   "adiaeresis",
                                   "ssharp",
                                   "at",
                                   "z",
                                   "y"};
    static const char* unmapped[] = {"ж", "😀", "ю", "€", "𝄞", "a", "ñ", "\u200D", "שׁ"};
    static const char* layouts[] = {"us", "ru", "de"};
    switch (random() % 8) {
        case 0:
            layout = static_cast<int>(random() % 3);
            return Layout(layouts[layout]);
        case 1:
        case 2: {
            QString text;
            for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n) {
                text += QString::fromUtf8(unmapped[random() % std::size(unmapped)]);
            }
            return Unmapped(text);
        }
        default: {
            const char* key = layout == 1   ? ruKeys[random() % std::size(ruKeys)]
                              : layout == 2 ? deKeys[random() % std::size(deKeys)]
                                            : usKeys[random() % std::size(usKeys)];
            return Keys(QString::fromUtf8(key));
        }
    }
}

// A layout in force is part of each step's meaning: a shrunk run keeps the
// steps' layouts by starting each from the us layout, as Start does.
std::vector<Step> Shrink(std::vector<Step> steps, const QString& start) {
    for (size_t chunk = steps.size() / 2; chunk >= 1; chunk /= 2) {
        bool removed = true;
        while (removed) {
            removed = false;
            for (size_t from = 0; from + chunk <= steps.size(); from += chunk) {
                std::vector<Step> fewer = steps;
                fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(from),
                            fewer.begin() + static_cast<std::ptrdiff_t>(from + chunk));
                harness->Start(start);
                if (!harness->Differs(fewer).isEmpty()) {
                    steps = std::move(fewer);
                    removed = true;
                    break;
                }
            }
        }
        if (chunk == 1) break;
    }
    return steps;
}

int Campaign(const std::vector<std::pair<unsigned, int>>& runs) {
    const QString start = QString::fromUtf8("|abc def\n\xD0\xB6x");
    int failed = 0;
    for (const auto& [seed, count] : runs) {
        std::mt19937 random(seed);
        std::vector<Step> steps;
        int layout = 0;
        for (int i = 0; i < count; ++i) steps.push_back(RandomStep(random, layout));
        harness->Start(start);
        const QString differs = harness->Differs(steps);
        if (differs.isEmpty()) {
            printf("seed %u, %d steps: the same\n", seed, count);
            continue;
        }
        ++failed;
        printf("seed %u, %d steps: %s\n", seed, count, qPrintable(differs));
        const std::vector<Step> fewest = Shrink(steps, start);
        harness->Start(start);
        printf("  shrunk to %zu steps from %s:\n", fewest.size(), qPrintable(Escaped(start)));
        for (const Step& step : fewest) printf("    %s\n", qPrintable(Name(step)));
        printf("  %s\n", qPrintable(harness->Differs(fewest)));
    }
    printf("%zu runs, %d apart\n", runs.size(), failed);
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const QString xvfb = Tool("Xvfb"), xdotool = Tool("xdotool"), setxkbmap = Tool("setxkbmap");
    std::optional<testing_support::XScreen> screen;
    try {
        screen.emplace(xvfb.toStdString(), "1280x800x24");
    } catch (const std::exception& e) {
        fprintf(stderr, "workbench_memo_x11_test: %s\n", e.what());
        return 2;
    }
    qputenv("DISPLAY", screen->display().c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Qt's compose input method, which takes the dead keys, reads the
    // compose table of the locale.
    qputenv("QT_IM_MODULE", "compose");
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("QT_SCALE_FACTOR");
    QApplication app(argc, argv);
    xkeys::Keyboard keyboard(screen->display());
    Harness test(keyboard, xdotool, setxkbmap);
    harness = &test;
    if (argc > 1 && std::string(argv[1]) == "--campaign") {
        std::vector<std::pair<unsigned, int>> runs;
        for (int i = 2; i + 1 < argc; i += 2) {
            runs.emplace_back(static_cast<unsigned>(std::stoul(argv[i])), std::stoi(argv[i + 1]));
        }
        return Campaign(runs);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
