// The main window's logic on a fake toolkit, bound to the test doubles of the
// interpreter library. Each suite needs the variant that ctest puts first in
// LD_LIBRARY_PATH (see CMakeLists.txt); Framework needs none.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/workbench/fake_toolkit.h"
#include "workbench/find.h"
#include "workbench/main.h"
#include "workbench/recovery.h"
#include "workbench/script_files.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using Lines = std::vector<std::string>;

namespace {

// Gives the entries as the list holds them, with a line feed that begins an entry still in place.
// The overload below reads the fake control's screen lines, from which line breaks have been
// dropped.
Lines Utf8(const TStrings& list) {
    Lines lines;
    for (const text::WideString& entry : list.Items()) lines.push_back(text::ToUtf8(entry));
    return lines;
}

Lines Utf8(const std::vector<text::WideString>& shown) {
    Lines lines;
    for (const text::WideString& line : shown) lines.push_back(text::ToUtf8(line));
    return lines;
}

// Takes only lines ended by a line feed; a rest without one is left out. The double writes the
// line breaks of its arguments as escapes, so a script of several lines is still one call here.
Lines CallsIn(const std::string& record) {
    Lines calls;
    size_t start = 0;
    for (size_t end; (end = record.find('\n', start)) != std::string::npos; start = end + 1) {
        calls.push_back(record.substr(start, end - start));
    }
    return calls;
}

// What a click adds to Log when the library could not be bound at the start.
const std::string kUnbound = "Run: no ZAL_INTERFACE, the interpreter library is not bound";
// The getters in the order in which a run calls them once RunText has returned. Tests compare
// against this order, not just the set.
const Lines kAfterRun = {"GetLog()", "GetVarStack()", "GetParamStack()", "GetObjectStack()",
                         "GetFunctionStack()"};

// The fixture of nearly all suites here. SetUp leaves the window closed, so that a test can lay
// out the double's answers or a recovery copy first and then call Open. The aliases below are this
// same class under other names: GoogleTest takes the suite's name from the alias, and that is what
// tells the library variants apart.
class Workbench : public ::testing::Test {
public:
    void SetUp() override {
        fs::create_directory(dir.path() / "texts");
        setenv("ZAL_DOUBLE_TEXTS", (dir.path() / "texts").c_str(), 1);
        setenv("ZAL_DOUBLE_RECORD", (dir.path() / "calls").c_str(), 1);
        // The recovery copy goes here, never into the user's own folder.
        setenv("XDG_STATE_HOME", (dir.path() / "state").c_str(), 1);
    }

    void TearDown() override {
        // The window pointer is null in a test that never opened one, and a window already closed
        // must not be closed again.
        if (window && !window->closed) {
            // An empty answer queue means Cancel, which would keep a window with unsaved text
            // open. Assigning also throws away answers the test left over.
            window->saveAnswers.assign(1, toolkit::SaveAnswer::DontSave);
            IDEForm->Close();
        }
        application.reset();
        // IDEForm is a global and would go on pointing at the form of the application just
        // destroyed.
        IDEForm = nullptr;
    }

    // The double's answer to an operation, as UTF-8.
    void Answer(const std::string& operation, const std::string& content) {
        // An operation without such a file is answered with its own name, which is why many tests
        // expect "GetLog" in Log or "RunText" in Result.
        WriteFile(dir.path() / "texts" / (operation + ".txt"), content);
    }

    // Takes the program's way to its main form: initialise, then create the form, which binds the
    // library and writes the first Log line. The cast holds because the application was given a
    // fake toolkit, and at(0) throws if no window was made.
    void Open() {
        application = std::make_unique<TApplication>(std::make_unique<fake::App>(&errors));
        Application->Initialize();
        Application->MainFormOnTaskBar = true;
        Application->CreateForm(IDEForm);
        window = static_cast<fake::App&>(Application->Toolkit()).windows.at(0);
    }

    // Puts the text straight into the fake control. No change or caret handler runs, so the status
    // line and the line mark do not follow; a test that needs them types through the memo's own
    // Type.
    void Type(const std::u16string& script) { window->memos.at("Text")->typed = script; }
    void Click() { window->Click("Run"); }

    Lines Calls() {
        // The double makes its record at the first call, so no file means that nothing in the
        // library was called.
        return fs::exists(dir.path() / "calls") ? CallsIn(ReadFile(dir.path() / "calls")) : Lines{};
    }
    // The calls since the binding.
    Lines ClickCalls() {
        Lines calls = Calls();
        // Drops GetZALInterface and GetVersion(), the two calls of a successful binding. It must
        // not be used after a failed binding, when there may be fewer than two calls to drop.
        calls.erase(calls.begin(), calls.begin() + 2);
        return calls;
    }

    TempDir dir;
    // Declared before the application, whose fake toolkit holds the address of this list, so that
    // it is destroyed after it.
    std::vector<fake::Error> errors;
    std::unique_ptr<TApplication> application;
    fake::Window* window = nullptr;
};

// --- the recording double ---------------------------------------------------

using RecordingDouble = Workbench;

// Checks the window at its designed size of 868 x 532. The expected rows stand in the order in
// which the controls are made, which is the tab order. The edges fit together: Result ends at 89 +
// 430 = 519, as do Text and Log, and Stacks ends at 525 + 335 = 860, 8 from the right.
TEST_F(RecordingDouble, WindowLayoutCaptionsAndTabOrder) {
    Open();
    EXPECT_EQ(window->caption, "ZAL Demo");
    EXPECT_EQ(window->clientWidth, 868);
    EXPECT_EQ(window->clientHeight, 532);
    EXPECT_EQ(window->fontName, "Tahoma");
    EXPECT_EQ(window->fontPixelHeight, 11);
    EXPECT_EQ(window->minClientWidth, 600);
    EXPECT_EQ(window->minClientHeight, 400);
    const struct {
        std::string kind, name;
        int left, top, width, height;
        std::string caption;
    } expected[] = {
        {"memo", "Text", 8, 8, 511, 322, ""},
        {"button", "Run", 8, 336, 75, 25, "Run"},
        {"edit", "Result", 89, 338, 430, 21, ""},
        {"memo", "Log", 8, 384, 511, 140, ""},
        {"memo", "Stacks", 525, 8, 335, 516, ""},
        // The status line, in the band between Run and Result and Log: the
        // caret's place, then the file's name.
        {"label", "Status", 8, 363, 351, 19, ""},
        {"label", "FileStatus", 359, 363, 160, 19, ""},
    };
    // Fatal, because the loop below indexes both lists by the same number.
    ASSERT_EQ(window->controls.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const fake::Control& c = window->controls[i];
        const auto& e = expected[i];
        EXPECT_EQ(c.kind + " " + c.name + " " + c.caption, e.kind + " " + e.name + " " + e.caption);
        EXPECT_EQ(c.bounds.left, e.left) << e.name;
        EXPECT_EQ(c.bounds.top, e.top) << e.name;
        EXPECT_EQ(c.bounds.width, e.width) << e.name;
        EXPECT_EQ(c.bounds.height, e.height) << e.name;
    }
    EXPECT_TRUE(IDEForm->Result->GetText().empty());
    EXPECT_EQ(IDEForm->Stacks->Lines->Count(), 0u);
    EXPECT_EQ(window->ControlNamed("Run").hint, "Run the script (Ctrl+Enter, F5)");
    // The script is edited with tabs; what the interpreter gave is only read.
    EXPECT_TRUE(window->memos.at("Text")->wantTabs);
    EXPECT_FALSE(window->memos.at("Text")->readOnly);
    EXPECT_TRUE(window->edits.at("Result")->readOnly);
    for (const char* output : {"Log", "Stacks"}) {
        EXPECT_TRUE(window->memos.at(output)->readOnly) << output;
        EXPECT_FALSE(window->memos.at(output)->wantTabs) << output;
    }
}

// The leading space belongs to the Log line. The Cyrillic letters show that the version survives
// the way from the double into a wide text and back.
TEST_F(RecordingDouble, BindingWritesTheVersion) {
    Answer("GetVersion", "1.0 \xD0\x97\xD0\xB0\xD0\xBB");
    Open();
    EXPECT_EQ(Utf8(*IDEForm->Log->Lines), Lines{" DLL version 1.0 \xD0\x97\xD0\xB0\xD0\xBB"});
    EXPECT_EQ(Calls(), (Lines{"GetZALInterface", "GetVersion()"}));
}

// Follows one click from the script to the panes. The entries show how a text is split: it is cut
// at each CR, and the LF stays at the front of the next entry. An empty piece before a leading CR
// LF gives no entry, nor does the LF left after the last CR.
TEST_F(RecordingDouble, ClickRunsTheWholeTextAndFillsTheControls) {
    Answer("RunText", "42");
    Answer("GetLog", "Translating\r\nRunning\r\n");
    Answer("GetVarStack", "a = 1\r\nb = 2\r\n");
    Answer("GetParamStack", "");
    Answer("GetObjectStack", "obj");
    Answer("GetFunctionStack", "\r\n\r\nf()");
    Open();
    Type(u"var a = 1;\r\n\r\nb = \"\u0417\";");
    Click();

    // The double records the script with its CR, LF and quotes escaped. The empty second argument
    // and the 1 are what the form passes with each run.
    Lines expectedCalls = {"RunText(\"var a = 1;\\r\\n\\r\\nb = \\\"\xD0\x97\\\";\", \"\", 1)"};
    expectedCalls.insert(expectedCalls.end(), kAfterRun.begin(), kAfterRun.end());
    EXPECT_EQ(ClickCalls(), expectedCalls);
    EXPECT_EQ(text::ToUtf8(IDEForm->Result->GetText()), "42");
    EXPECT_EQ(Utf8(*IDEForm->Log->Lines), (Lines{"Translating", "\nRunning"}));
    EXPECT_EQ(Utf8(*IDEForm->Stacks->Lines),
              (Lines{"Var stack:", "a = 1", "\nb = 2", "Param stack:", "Object stack:", "obj",
                     "Function stack:", "\n", "\nf()"}));
    // On screen a line feed inside an entry is no line break.
    EXPECT_EQ(Utf8(window->memos.at("Stacks")->shown),
              (Lines{"Var stack:", "a = 1", "b = 2", "Param stack:", "Object stack:", "obj",
                     "Function stack:", "", "f()"}));
    EXPECT_TRUE(errors.empty());
}

// A log of 1000 lines, each ended by CR LF, has to give 1000 entries and not one more for the rest
// behind the last line end. Counting the updates guards the speed: adding line by line would give
// 1000 updates of the control instead of one.
TEST_F(RecordingDouble, EachListIsAddedInOneUpdate) {
    std::string log;
    for (int i = 0; i < 1000; ++i) log += "line " + std::to_string(i) + "\r\n";
    Answer("GetLog", log);
    Open();
    Click();
    EXPECT_EQ(IDEForm->Log->Lines->Count(), 1000u);
    EXPECT_EQ(window->memos.at("Log")->appends, 1 + 1);     // the version line, then the log
    EXPECT_EQ(window->memos.at("Stacks")->appends, 4 * 2);  // each heading, then its entries
}

TEST_F(RecordingDouble, EmptyTextIsPassedAsAnEmptyText) {
    Open();
    Click();
    EXPECT_EQ(ClickCalls().at(0), "RunText(\"\", \"\", 1)");
}

TEST_F(RecordingDouble, ASecondClickReplacesTheFirst) {
    Open();
    Type(u"first");
    Click();
    Answer("RunText", "second result");
    Answer("GetLog", "second log");
    Type(u"second");
    Click();
    EXPECT_EQ(text::ToUtf8(IDEForm->Result->GetText()), "second result");
    EXPECT_EQ(Utf8(*IDEForm->Log->Lines), Lines{"second log"});
    EXPECT_EQ(Utf8(window->memos.at("Log")->shown), Lines{"second log"});
    // Four headings with one entry each, the getters' own names. Had the second click added to the
    // first, there would be 16.
    EXPECT_EQ(IDEForm->Stacks->Lines->Count(), 8u);
    EXPECT_EQ(window->memos.at("Stacks")->shown.size(), 8u);
}

// The hook counts the updates of Stacks: 1 is the first heading, 2 its entries, 3 the heading
// "Param stack:". Failing on a heading ends the click, and the exception's message becomes the
// last Log line.
TEST_F(RecordingDouble, AFailureInMidClickKeepsWhatWasWritten) {
    Answer("GetLog", "L1\r\nL2");
    Open();
    int appends = 0;
    window->memos.at("Stacks")->beforeAppend = [&] {
        if (++appends == 3) throw Exception(u"Stacks: out of room");  // at "Param stack:"
    };
    Click();
    EXPECT_EQ(Utf8(*IDEForm->Log->Lines), (Lines{"L1", "\nL2", "Stacks: out of room"}));
    EXPECT_EQ(Utf8(*IDEForm->Stacks->Lines), (Lines{"Var stack:", "GetVarStack"}));
    // The remaining getters are not called.
    EXPECT_EQ(ClickCalls().back(), "GetParamStack()");
    EXPECT_TRUE(errors.empty());
}

// Here the first heading fails for lack of memory. The exception carries no message of its own, so
// the form writes a fixed one, and the log of the run stays above it.
TEST_F(RecordingDouble, AControlOutOfMemoryEndsTheClickWithALogLine) {
    Open();
    window->memos.at("Stacks")->beforeAppend = [] { throw std::bad_alloc(); };
    Click();
    EXPECT_EQ(Utf8(*IDEForm->Log->Lines), (Lines{"GetLog", "Out of memory"}));
    EXPECT_TRUE(errors.empty());
}

// A pane that cannot take its text (the control refuses it or memory runs
// out) is named in one Log line with the text's length; the rest of the click
// goes on, and no pane keeps an older text as if it were this run's.
TEST_F(RecordingDouble, APaneThatCannotTakeItsTextIsNamedInLogAndTheClickGoesOn) {
    Answer("GetLog", "L1\r\nL2");
    const Lines stacks = {"Var stack:",    "GetVarStack",    "Param stack:",    "GetParamStack",
                          "Object stack:", "GetObjectStack", "Function stack:", "GetFunctionStack"};
    // Each row names the pane that fails and what the three panes hold afterwards. The lengths are
    // those of the texts refused: "RunText" has 7 characters, L1, CR LF, L2 has 6, and
    // "GetParamStack" has 13.
    const struct {
        const char* pane;
        std::string result;
        Lines log, stacks;
    } cases[] = {
        {"Result", "", {"L1", "\nL2", "Result could not show a text of 7 characters"}, stacks},
        {"Log", "RunText", {"Log could not show a text of 6 characters"}, stacks},
        {"Stacks",
         "RunText",
         {"L1", "\nL2", "Stacks could not show a text of 13 characters"},
         {"Var stack:", "GetVarStack", "Param stack:", "Object stack:", "GetObjectStack",
          "Function stack:", "GetFunctionStack"}},
    };
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pane);
        // An older run's texts are in every pane.
        window->edits.at("Result")->beforeSet = nullptr;
        window->memos.at("Log")->beforeAppend = nullptr;
        window->memos.at("Stacks")->beforeAppend = nullptr;
        // This click has no failure and fills the panes, so that a text left over from it would
        // show up in the checks after the second click.
        Click();
        // The pane fails once, on the interpreter's text (for Stacks, the
        // parameter listing, the fourth update after its clear).
        int updates = 0;
        // The hook throws at one update and lets later ones through, because it compares for
        // equality. Log needs that: the line that names the failure is itself an update of Log.
        // The counter is held by reference and starts at 0 in each round, so the hooks are taken
        // off before the next round's first click.
        const auto failOnce = [&updates](int which) {
            return [&updates, which] {
                if (++updates == which) throw std::bad_alloc();
            };
        };
        if (std::string(c.pane) == "Result") window->edits.at("Result")->beforeSet = failOnce(1);
        if (std::string(c.pane) == "Log") window->memos.at("Log")->beforeAppend = failOnce(1);
        if (std::string(c.pane) == "Stacks") window->memos.at("Stacks")->beforeAppend = failOnce(4);
        Click();
        EXPECT_EQ(text::ToUtf8(IDEForm->Result->GetText()), c.result);
        EXPECT_EQ(Utf8(*IDEForm->Log->Lines), c.log);
        // The control has to agree with the list behind it; lines left on screen from the first
        // click would make this count larger.
        EXPECT_EQ(window->memos.at("Log")->shown.size(), c.log.size());
        EXPECT_EQ(Utf8(*IDEForm->Stacks->Lines), c.stacks);
        EXPECT_EQ(ClickCalls().back(), "GetFunctionStack()");
    }
    EXPECT_TRUE(errors.empty());
}

// An exception that is neither the program's own type nor a lack of memory is not written to Log.
// It reaches the application's guard, which shows an error with the program's name as title and no
// message. The second click proves that the window still works.
TEST_F(RecordingDouble, OtherExceptionsGoToTheErrorDisplayAndTheProgramGoesOn) {
    Open();
    window->memos.at("Log")->beforeAppend = [] { throw std::runtime_error("not ours"); };
    Click();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, "zalbench");
    EXPECT_EQ(errors[0].message, "");
    window->memos.at("Log")->beforeAppend = nullptr;
    Click();
    EXPECT_EQ(Utf8(*IDEForm->Log->Lines), Lines{"GetLog"});
}

// In the fake, closing a window only sets a flag and the form lives on until TearDown, so Log and
// the session can still be read here. One line in Log means that the release added no complaint.
TEST_F(RecordingDouble, CloseReleasesTheInterfaceAndTheLibrary) {
    Open();
    Click();
    IDEForm->Close();
    EXPECT_TRUE(window->closed);
    EXPECT_EQ(Calls().back(), "FreeZALInterface");
    EXPECT_EQ(Session.instance, nullptr);
    EXPECT_EQ(Session.library, nullptr);
    EXPECT_EQ(IDEForm->Log->Lines->Count(), 1u);
}

// --- as a user drives it -------------------------------------------------------

TEST_F(RecordingDouble, KeysRunTheScriptAsAClickDoes) {
    Open();
    Type(u"k");
    // A reference to the application's own list, so clearing it starts a new count for each way of
    // running.
    auto& events = static_cast<fake::App&>(Application->Toolkit()).events;
    const struct {
        const char* how;
        std::function<void()> act;
    } ways[] = {
        {"click", [&] { Click(); }},
        {"Ctrl+Enter", [&] { EXPECT_TRUE(window->Press(toolkit::Key::Enter, true)); }},
        {"F5", [&] { EXPECT_TRUE(window->Press(toolkit::Key::F5, false)); }},
    };
    for (const auto& way : ways) {
        events.clear();
        // The double's record grows through the whole test. The calls made before this way of
        // running are cut off by their number.
        const size_t before = Calls().size();
        way.act();
        // Under the busy cursor (Text read for the recovery copy, then for
        // the run), then the focus back in Text.
        EXPECT_EQ(events, (Lines{"busy", "read Text", "read Text", "not busy", "focus Text"}))
            << way.how;
        Lines calls = Calls();
        calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(before));
        // RunText and the five getters make six calls, so a key that ran the script twice would be
        // noticed.
        EXPECT_EQ(calls.size(), 1 + kAfterRun.size()) << way.how;
        EXPECT_EQ(calls.at(0), "RunText(\"k\", \"\", 1)") << way.how;
    }
    // Enter alone stays the editor's; Ctrl+F5 is nothing.
    EXPECT_FALSE(window->Press(toolkit::Key::Enter, false));
    EXPECT_FALSE(window->Press(toolkit::Key::F5, true));
}

// The exception leaves the run in the middle, at the update of Log. The busy cursor must be taken
// back and the focus returned on that way out too, with the same events as a run that succeeds.
TEST_F(RecordingDouble, AFailedRunStillEndsBusyAndGivesTheFocusBack) {
    Open();
    auto& events = static_cast<fake::App&>(Application->Toolkit()).events;
    window->memos.at("Log")->beforeAppend = [] { throw std::runtime_error("not ours"); };
    events.clear();
    Click();
    EXPECT_EQ(events, (Lines{"busy", "read Text", "read Text", "not busy", "focus Text"}));
    EXPECT_EQ(errors.size(), 1u);
}

// The expected sizes fit shares in proportion to the designed sizes, with fractions dropped and
// the rest going to the other side. Of 332 more pixels in width, 332 * 511 / 846 = 200.5 gives the
// left column 200 and Stacks the remaining 132. A single extra pixel gives the left column 0.6, so
// 0, and goes to Stacks.
TEST_F(RecordingDouble, ControlsFollowTheWindowSize) {
    Open();
    using B = toolkit::Bounds;
    // In the order of the names used in the loop below: Text, Run, Result, Log, Stacks.
    const B designed[] = {{8, 8, 511, 322},
                          {8, 336, 75, 25},
                          {89, 338, 430, 21},
                          {8, 384, 511, 140},
                          {525, 8, 335, 516}};
    // At 600 x 400, the smallest client area the window allows.
    const B smallest[] = {{8, 8, 350, 230},
                          {8, 244, 75, 25},
                          {89, 246, 269, 21},
                          {8, 292, 350, 100},
                          {364, 8, 228, 384}};
    const struct {
        int width, height;
        std::vector<B> bounds;  // Text, Run, Result, Log, Stacks
    } sizes[] = {
        // 332 wider: 200 to the left column, 132 to Stacks; 268 taller: 186
        // to Text, 82 to Log.
        {1200,
         800,
         {{8, 8, 711, 508},
          {8, 522, 75, 25},
          {89, 524, 630, 21},
          {8, 570, 711, 222},
          {725, 8, 467, 784}}},
        {868, 532, {std::begin(designed), std::end(designed)}},
        // Only wider, only taller, by one pixel: to Stacks and to Log.
        {869, 532, {designed[0], designed[1], designed[2], designed[3], {525, 8, 336, 516}}},
        {868, 533, {designed[0], designed[1], designed[2], {8, 384, 511, 141}, {525, 8, 335, 517}}},
        // Smaller: the same shares taken away. 268 narrower: 161 from the
        // left column, 107 from Stacks; 132 lower: 92 from Text, 40 from Log.
        {600, 400, {std::begin(smallest), std::end(smallest)}},
        // 168 narrower: 101 and 67; 82 lower: 57 and 25.
        {700,
         450,
         {{8, 8, 410, 265},
          {8, 279, 75, 25},
          {89, 281, 329, 21},
          {8, 327, 410, 115},
          {424, 8, 268, 434}}},
        // Minimised, or smaller than the window allows: the places at the
        // smallest size.
        {0, 0, {std::begin(smallest), std::end(smallest)}},
        {400, 300, {std::begin(smallest), std::end(smallest)}},
    };
    for (const auto& size : sizes) {
        window->Resize(size.width, size.height);
        // The form reports the size it was given, even 0 x 0, although the controls are then
        // placed as for 600 x 400.
        EXPECT_EQ(IDEForm->ClientWidth(), size.width);
        EXPECT_EQ(IDEForm->ClientHeight(), size.height);
        const char* names[] = {"Text", "Run", "Result", "Log", "Stacks"};
        for (size_t i = 0; i < std::size(names); ++i) {
            EXPECT_EQ(window->ControlNamed(names[i]).bounds, size.bounds[i])
                << names[i] << " at " << size.width << " x " << size.height;
        }
    }
}

// Goes through 115 widths and 55 heights and checks rules instead of fixed numbers, so that
// rounding in the shares cannot push a control over its neighbour or over the margin of 8 pixels
// at sizes nobody wrote down.
TEST(Layout, AtEverySizeTheControlsStayApartInsideTheClientArea) {
    for (int width = 600; width <= 1400; width += 7) {
        for (int height = 400; height <= 1000; height += 11) {
            const TIDELayout at = IDELayout(width, height);
            const toolkit::Bounds controls[] = {at.Text,   at.Run,    at.Result,    at.Log,
                                                at.Stacks, at.Status, at.FileStatus};
            const std::string where = std::to_string(width) + " x " + std::to_string(height);
            for (const toolkit::Bounds& c : controls) {
                EXPECT_GE(c.left, 8) << where;
                EXPECT_GE(c.top, 8) << where;
                EXPECT_LE(c.left + c.width, width - 8) << where;
                EXPECT_LE(c.top + c.height, height - 8) << where;
            }
            for (size_t i = 0; i < std::size(controls); ++i) {
                for (size_t j = i + 1; j < std::size(controls); ++j) {
                    const toolkit::Bounds &a = controls[i], &b = controls[j];
                    // Two rectangles are apart when one ends before or where the other begins,
                    // across or down. Touching is allowed: at the designed width Status ends at
                    // 359, where FileStatus begins.
                    const bool apart = a.left + a.width <= b.left || b.left + b.width <= a.left ||
                                       a.top + a.height <= b.top || b.top + b.height <= a.top;
                    EXPECT_TRUE(apart) << i << " and " << j << " at " << where;
                }
            }
            // Run and Result keep their heights, under Text; Log under them.
            EXPECT_EQ(at.Run.height, 25) << where;
            EXPECT_EQ(at.Result.height, 21) << where;
            // With the designed height: Text ends at 8 + 322 = 330, Run begins at 336, the status
            // line at 363 and Log at 384.
            EXPECT_EQ(at.Run.top, at.Text.top + at.Text.height + 6) << where;
            EXPECT_EQ(at.Log.top, at.Run.top + 48) << where;
            EXPECT_EQ(at.Stacks.left + at.Stacks.width, width - 8) << where;
            EXPECT_EQ(at.Log.top + at.Log.height, height - 8) << where;
            // The status line under Run and Result, as wide as they reach.
            EXPECT_EQ(at.Status.top, at.Run.top + 27) << where;
            EXPECT_EQ(at.Status.left + at.Status.width, at.FileStatus.left) << where;
            EXPECT_EQ(at.FileStatus.left + at.FileStatus.width, at.Result.left + at.Result.width)
                << where;
        }
    }
}

// --- the script as a file -----------------------------------------------------

class Editor : public Workbench {
protected:
    // Opens the window and makes Text and SavedText equal. The form compares the two to decide
    // whether something is unsaved, so a test starts without a pending question. The events of
    // opening are cleared, and tests see just their own.
    void SetUp() override {
        Workbench::SetUp();
        Open();
        // As if opened: nothing unsaved, so no question comes first.
        Type(u"typed before");
        IDEForm->SavedText = u"typed before";
        events().clear();
    }

    // Looked up anew at each call, like Text() below. A test that closes the application and opens
    // another must not keep a reference from before.
    fake::Events& events() { return static_cast<fake::App&>(Application->Toolkit()).events; }
    fake::Memo& Text() { return *window->memos.at("Text"); }
    std::string Script() { return text::ToUtf8(Text().typed); }
    std::string Path(const std::string& name) { return (dir.path() / name).string(); }
    Lines LogLines() { return Utf8(*IDEForm->Log->Lines); }
    // Needs at least one line in Log, which the binding provides as soon as the window is open.
    std::string LastLog() { return LogLines().back(); }
    // The user picks that file in the next dialog.
    void Choose(const std::string& path) { window->answers.push_back(text::FromUtf8(path)); }
    void CtrlO() { EXPECT_TRUE(window->Press(toolkit::Key::O, true)); }
    void CtrlS() { EXPECT_TRUE(window->Press(toolkit::Key::S, true)); }
    void CtrlShiftS() { EXPECT_TRUE(window->Press(toolkit::Key::S, true, true)); }
    // The names in the test's folder, besides the double's.
    Lines Files() {
        Lines names;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            // The double's own folder and record are left out. The names are then sorted, because
            // the order in which a directory is listed is unspecified.
            if (name != "texts" && name != "calls") names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Text holds CR LF line ends whatever the file used: "a", CR, "b", CR, tab, "c" is shown with two
// CR LF. A byte-order mark is not shown. In the table the mark is a literal of its own, because a
// hex escape would take the letter "a" after it as another digit.
TEST_F(Editor, CtrlOOpensTheChosenScriptAsLinesInText) {
    const struct {
        const char* what;
        std::string bytes;
        std::string shown;  // Text afterwards, as UTF-8
    } files[] = {
        {"LF ends, Cyrillic", "var \xD0\xB6 = 1;\nprint(\xD0\xB6);\n",
         "var \xD0\xB6 = 1;\r\nprint(\xD0\xB6);\r\n"},
        {"a byte-order mark, CR LF ends",
         "\xEF\xBB\xBF"
         "a\r\n\r\nb",
         "a\r\n\r\nb"},
        {"lone CRs and a tab", "a\rb\r\tc", "a\r\nb\r\n\tc"},
        {"empty", "", ""},
        {"a character beyond the BMP", "x = '\xF0\x9F\x98\x80'", "x = '\xF0\x9F\x98\x80'"},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.what);
        WriteFile(Path("script.es"), file.bytes);
        // No question comes between the rounds: after each open, Text equals what was opened.
        Choose(Path("script.es"));
        CtrlO();
        EXPECT_EQ(Script(), file.shown);
        EXPECT_EQ(text::ToUtf8(IDEForm->FileName), Path("script.es"));
        EXPECT_EQ(LastLog(), "Opened \"" + Path("script.es") + "\"");
    }
    ASSERT_EQ(window->dialogs.size(), std::size(files));
    EXPECT_EQ(window->dialogs[0].kind, "open");
    EXPECT_EQ(window->dialogs[0].filters, "Scripts (*.es *.js)|All files ()");
    EXPECT_EQ(window->dialogs[0].fileName, "");
    // The next dialog starts at the file opened.
    EXPECT_EQ(window->dialogs[1].fileName, Path("script.es"));
    EXPECT_EQ(events().back(), "focus Text");
}

TEST_F(Editor, AFileThatCannotBeOpenedLeavesTextAsItWasWithOneLogLine) {
    fs::create_directory(dir.path() / "folder");
    // The length is given because the text has a NUL in it; built from the bare literal the string
    // would end after "ab".
    WriteFile(Path("binary.es"), std::string("ab\0c", 4));
    // One byte more than the largest file that is opened.
    WriteFile(Path("large.es"), std::string(script_files::kSizeLimit + 1, 'x'));
    // An empty bytes field means that the loop writes no file: it was made above, or is meant to
    // be missing. Offsets count from 0 and name the first byte of the bad sequence, so the three
    // good bytes of "caf" give offset 3.
    const struct {
        std::string file, bytes, why;
    } cases[] = {
        {"latin1.es", "caf\xE9 = 1", "not UTF-8 text (byte 0xE9 at offset 3)"},
        {"truncated.es", "ok\xD0", "not UTF-8 text (byte 0xD0 at offset 2)"},
        {"overlong.es", "\xC0\xAF", "not UTF-8 text (byte 0xC0 at offset 0)"},
        {"surrogate.es", "a\xED\xA0\x80", "not UTF-8 text (byte 0xED at offset 1)"},
        {"beyond.es", "\xF4\x90\x80\x80", "not UTF-8 text (byte 0xF4 at offset 0)"},
        {"stray.es", "ab\x80", "not UTF-8 text (byte 0x80 at offset 2)"},
        {"binary.es", "", "not a text file (a NUL byte at offset 2)"},
        {"missing.es", "", "No such file or directory"},
        {"folder", "", "Is a directory"},
        {"large.es", "", "larger than 16777216 bytes"},
    };
    // Set directly, so that a failed open that changed the current file's name would be caught.
    IDEForm->FileName = u"before.es";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (!c.bytes.empty()) WriteFile(Path(c.file), c.bytes);
        const Lines before = LogLines();
        Choose(Path(c.file));
        CtrlO();
        EXPECT_EQ(Script(), "typed before");
        // The control was not even set and set back. Setting it would lose the caret's place,
        // though the text looked the same.
        EXPECT_EQ(Text().sets, 0);
        EXPECT_EQ(IDEForm->FileName, u"before.es");
        Lines expected = before;
        expected.push_back("Cannot open \"" + Path(c.file) + "\": " + c.why);
        EXPECT_EQ(LogLines(), expected);
    }
}

TEST_F(Editor, AFileTheControlCannotHoldLeavesTextAsItWas) {
    WriteFile(Path("huge.es"), "many lines");
    // The file can be read, but the control refuses the text. The form has to take over the new
    // name only after the control has the text, or a later Ctrl+S would write the old script into
    // the new file.
    Text().beforeSet = [] { throw std::bad_alloc(); };
    IDEForm->FileName = u"before.es";
    Choose(Path("huge.es"));
    CtrlO();
    EXPECT_EQ(Script(), "typed before");
    EXPECT_EQ(IDEForm->FileName, u"before.es");
    EXPECT_EQ(LastLog(), "Cannot open \"" + Path("huge.es") + "\": not enough memory to show it");
    EXPECT_TRUE(errors.empty());
}

// No answers are queued, so each dialog is cancelled. Ctrl+S shows one too, since there is no
// current file, which makes three.
TEST_F(Editor, ACancelledDialogChangesNothing) {
    const Lines before = LogLines();
    CtrlO();
    CtrlS();
    CtrlShiftS();
    EXPECT_EQ(window->dialogs.size(), 3u);
    EXPECT_EQ(Script(), "typed before");
    EXPECT_TRUE(IDEForm->FileName.empty());
    EXPECT_EQ(LogLines(), before);
    EXPECT_TRUE(fs::is_empty(dir.path() / "texts"));
}

TEST_F(Editor, SaveAsksOnlyWithoutAFileOrWhenToldTo) {
    // Three kinds of line end in one text: CR LF, a lone LF and a lone CR. Each becomes one line
    // end in the file.
    Type(u"a\r\n\u0431\n\tc\r");
    // Ctrl+S with no file yet asks.
    Choose(Path("first.es"));
    CtrlS();
    ASSERT_EQ(window->dialogs.size(), 1u);
    EXPECT_EQ(window->dialogs[0].kind, "save");
    EXPECT_EQ(window->dialogs[0].defaultExtension, "es");
    EXPECT_EQ(window->dialogs[0].filters, "Scripts (*.es *.js)|All files ()");
    // A new file: UTF-8 without a byte-order mark, every line end the
    // platform's own.
    EXPECT_EQ(ReadFile(Path("first.es")), "a\n\xD0\xB1\n\tc\n");
    EXPECT_EQ(LastLog(), "Saved \"" + Path("first.es") + "\"");
    // Again: written back without a dialog.
    Type(u"second");
    CtrlS();
    EXPECT_EQ(window->dialogs.size(), 1u);
    EXPECT_EQ(ReadFile(Path("first.es")), "second");
    // Ctrl+Shift+S asks, starting from the current file; the new name is
    // the current file from then on.
    Choose(Path("other.js"));
    CtrlShiftS();
    ASSERT_EQ(window->dialogs.size(), 2u);
    // The dialog proposes the current file, first.es, not the name about to be chosen.
    EXPECT_EQ(window->dialogs[1].fileName, Path("first.es"));
    EXPECT_EQ(ReadFile(Path("other.js")), "second");
    Type(u"third");
    CtrlS();
    EXPECT_EQ(ReadFile(Path("other.js")), "third");
    EXPECT_EQ(ReadFile(Path("first.es")), "second");
    EXPECT_EQ(window->dialogs.size(), 2u);
    EXPECT_EQ(events().back(), "focus Text");
}

TEST_F(Editor, CtrlSAfterAnOpenWritesBackToTheFileOpened) {
    WriteFile(Path("script.es"), "one\ntwo\n");
    Choose(Path("script.es"));
    CtrlO();
    // Text holds CR LF here although the file has LF. The save has to turn them back, also for the
    // lines that were not edited.
    Type(Text().typed + u"three");
    CtrlS();
    EXPECT_EQ(window->dialogs.size(), 1u);
    EXPECT_EQ(ReadFile(Path("script.es")), "one\ntwo\nthree");
    EXPECT_EQ(Files(), Lines{"script.es"});  // no temporary file left
}

// An open remembers how the file writes its text, and a save uses that form again. Each round adds
// "c", LF, "d" at the end, so the edited column shows that typed line ends take the file's form as
// well. In a mixed file the first line end decides: with CR LF first, the later LF and CR become
// CR LF, which the Log line announces.
TEST_F(Editor, ASavedFileKeepsItsLineEndsAndByteOrderMark) {
    const struct {
        const char* what;
        std::string bytes;
        std::string edited;  // after a line typed at the end and Ctrl+S
        std::string mixed;   // the Log line it gives, if any
    } files[] = {
        {"LF", "a\nb\n", "a\nb\nc\nd", ""},
        {"CR LF", "a\r\nb\r\n", "a\r\nb\r\nc\r\nd", ""},
        {"CR", "a\rb\r", "a\rb\rc\rd", ""},
        {"a byte-order mark",
         "\xEF\xBB\xBF"
         "a\r\n",
         "\xEF\xBB\xBF"
         "a\r\nc\r\nd",
         ""},
        {"no line end: the platform's", "a", "ac\nd", ""},
        {"only a byte-order mark", "\xEF\xBB\xBF",
         "\xEF\xBB\xBF"
         "c\nd",
         ""},
        {"mixed, CR LF first", "a\r\nb\nc\rd", "a\r\nb\r\nc\r\ndc\r\nd", "CR LF"},
        {"mixed, LF first", "\n\r\n", "\n\nc\nd", "LF"},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.what);
        WriteFile(Path("script.es"), file.bytes);
        Choose(Path("script.es"));
        const Lines before = LogLines();
        CtrlO();
        Lines expected = before;
        expected.push_back("Opened \"" + Path("script.es") + "\"");
        if (!file.mixed.empty()) {
            expected.push_back("Mixed line ends in \"" + Path("script.es") +
                               "\": a save writes them all as " + file.mixed);
        }
        EXPECT_EQ(LogLines(), expected);
        // Saved unedited: byte for byte the same, unless it was mixed.
        CtrlS();
        // A mixed file cannot come back byte for byte, because its line ends are made alike even
        // when nothing was edited.
        if (file.mixed.empty()) {
            EXPECT_EQ(ReadFile(Path("script.es")), file.bytes);
        }
        Type(Text().typed + u"c\nd");
        CtrlS();
        EXPECT_EQ(ReadFile(Path("script.es")), file.edited);
        // Saved under another name: the text keeps its form.
        Choose(Path("copy.es"));
        // The form belongs to the text, not to the file name. The new file copy.es gets the line
        // ends and the mark of script.es, not the platform's own.
        CtrlShiftS();
        EXPECT_EQ(ReadFile(Path("copy.es")), file.edited);
    }
}

// A file that could be saved but not opened again would lock the user out of the script, so a save
// obeys the limit of an open. What counts is the size in the file's form, not the length in Text,
// where a line end takes two characters.
TEST_F(Editor, ASaveLargerThanAnOpenTakesIsRefused) {
    WriteFile(Path("big.es"), "old");
    // Within the limit as LF, past it as CR LF.
    const size_t lines = script_files::kSizeLimit / 2;
    WriteFile(Path("lf.es"), std::string(lines, '\n'));
    Choose(Path("lf.es"));
    CtrlO();
    CtrlS();
    EXPECT_EQ(LastLog(), "Saved \"" + Path("lf.es") + "\"");
    // 8388609 letters and 8388608 line feeds make 16777217 bytes, one more than the limit of
    // 16777216.
    Type(text::WideString(lines + 1, u'x') + text::WideString(lines, u'\n'));
    CtrlS();
    EXPECT_EQ(LastLog(), "Cannot save \"" + Path("lf.es") +
                             "\": larger than 16777216 bytes, the most "
                             "that can be opened");
    // The refused save left the earlier content, one byte for each of its line feeds.
    EXPECT_EQ(ReadFile(Path("lf.es")).size(), lines);
    EXPECT_EQ(Files(), (Lines{"big.es", "lf.es"}));
}

TEST_F(Editor, AFailedSaveLeavesTheOldFileAndSaysWhyInOneLogLine) {
    WriteFile(Path("old.es"), "old content");
    fs::create_directory(dir.path() / "folder");
    // Lowers only the soft limit, which the process may raise again up to the hard one. Writing
    // past it sends SIGXFSZ, which would end the test program; once that signal is ignored, the
    // write fails with "File too large" instead.
    const auto fileSizeLimit = [](rlim_t bytes) {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t was = limit.rlim_cur;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        return was;
    };
    const struct {
        const char* what;
        std::string file, why;
        std::function<void()> before, after;
    } cases[] = {
        {"no such folder", Path("none/x.es"), "No such file or directory", nullptr, nullptr},
        {"a folder", Path("folder"), "Is a directory", nullptr, nullptr},
        // The disk full in mid-write, as a file size limit makes it for
        // any user.
        {"the disk full", Path("old.es"), "File too large",
         [&] {
             signal(SIGXFSZ, SIG_IGN);
             fileSizeLimit(1000);
         },
         [&] { fileSizeLimit(RLIM_INFINITY); }},
    };
    // 5000 bytes against a limit of 1000, so the write breaks off after a part has been written.
    Type(text::WideString(5000, u'n'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Lines before = LogLines();
        Choose(c.file);
        if (c.before) c.before();
        CtrlShiftS();
        // The limit holds for each file this process writes, so it is lifted before the checks.
        if (c.after) c.after();
        Lines expected = before;
        expected.push_back("Cannot save \"" + c.file + "\": " + c.why);
        EXPECT_EQ(LogLines(), expected);
        // A name that could not be saved to does not become the current file.
        EXPECT_TRUE(IDEForm->FileName.empty());
        EXPECT_EQ(ReadFile(Path("old.es")), "old content");
    }
    EXPECT_EQ(Files(), (Lines{"folder", "old.es"}));  // no half-written file left
}

TEST_F(Editor, AReadOnlyFolderOrFileKeepsItsFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    fs::create_directory(dir.path() / "locked");
    WriteFile(Path("locked/old.es"), "old");
    // Files in the folder can be read, but none can be made, renamed or deleted there.
    fs::permissions(dir.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    Choose(Path("locked/old.es"));
    CtrlShiftS();
    // Given back before the checks: without write permission nothing in the folder could be
    // deleted afterwards.
    fs::permissions(dir.path() / "locked", fs::perms::owner_all);
    EXPECT_EQ(LastLog(), "Cannot save \"" + Path("locked/old.es") + "\": Permission denied");
    EXPECT_EQ(ReadFile(Path("locked/old.es")), "old");
    // A read-only file in a folder open to the user stays as it was too.
    WriteFile(Path("read-only.es"), "old");
    // Renaming a new file over this one needs write permission for the folder only, and the folder
    // has it. So the save must look at the file's own permission to leave it alone.
    fs::permissions(dir.path() / "read-only.es", fs::perms::owner_read);
    Choose(Path("read-only.es"));
    CtrlShiftS();
    EXPECT_EQ(LastLog(), "Cannot save \"" + Path("read-only.es") + "\": Permission denied");
    EXPECT_EQ(ReadFile(Path("read-only.es")), "old");
}

// Of several files dropped at once the first is opened and the rest are ignored. A dropped file
// that is gone gives the same Log line as one chosen in the dialog, and no dialog appears in
// either case.
TEST_F(Editor, ADroppedFileIsOpenedAsByTheDialog) {
    WriteFile(Path("a.es"), "first\n");
    WriteFile(Path("b.es"), "second\n");
    window->Drop({text::FromUtf8(Path("a.es")), text::FromUtf8(Path("b.es"))});
    EXPECT_EQ(Script(), "first\r\n");
    EXPECT_EQ(text::ToUtf8(IDEForm->FileName), Path("a.es"));
    EXPECT_EQ(events().back(), "focus Text");
    window->Drop({text::FromUtf8(Path("gone.es"))});
    EXPECT_EQ(Script(), "first\r\n");
    EXPECT_EQ(LastLog(), "Cannot open \"" + Path("gone.es") + "\": No such file or directory");
    EXPECT_TRUE(window->dialogs.empty());
}

// --- nothing unsaved is lost ----------------------------------------------------

using toolkit::SaveAnswer;

// Undo must not lead back into the script of another file. Opening the empty window cleared
// nothing, so the count is 1 after the first file.
TEST_F(Editor, AnOpenOrADropStartsANewUndoHistory) {
    WriteFile(Path("a.es"), "a\n");
    Choose(Path("a.es"));
    CtrlO();
    EXPECT_EQ(Text().undoClears, 1);
    window->Drop({text::FromUtf8(Path("a.es"))});
    EXPECT_EQ(Text().undoClears, 2);
    // A file that cannot be opened leaves the history as it was.
    window->Drop({text::FromUtf8(Path("gone.es"))});
    EXPECT_EQ(Text().undoClears, 2);
}

// Whether something is unsaved is decided by comparing texts, not by noting that a key was
// pressed. Text changed and changed back therefore counts as saved, and neither Ctrl+N nor closing
// asks.
TEST_F(Editor, WithNothingUnsavedNothingIsAsked) {
    WriteFile(Path("a.es"), "one\ntwo");
    Choose(Path("a.es"));
    CtrlO();
    // Typed and taken back: Text is what was opened.
    Type(u"one\r\ntwo!");
    Type(u"one\r\ntwo");
    EXPECT_TRUE(window->Press(toolkit::Key::N, true));
    EXPECT_EQ(Script(), "");
    EXPECT_TRUE(IDEForm->FileName.empty());
    // One for the open and one for Ctrl+N, which starts a new history as well.
    EXPECT_EQ(Text().undoClears, 2);
    IDEForm->Close();
    EXPECT_TRUE(window->closed);
    EXPECT_TRUE(window->questions.empty());
}

// Each way of letting Text go, with unsaved changes in it.
struct Leaving {
    const char* how;
    // Ctrl+N and close ignore the path. The window is passed in because a test may have opened a
    // new one since the table was made.
    std::function<void(Editor&, fake::Window&, const std::string& next)> act;
};

class Unsaved : public Editor {
protected:
    void SetUp() override {
        Editor::SetUp();
        WriteFile(Path("current.es"), "current\n");
        WriteFile(Path("next.es"), "next\n");
        Choose(Path("current.es"));
        CtrlO();
        Type(u"changed");
    }

    const std::vector<Leaving> ways = {
        {"Ctrl+N", [](Editor&, fake::Window& w,
                      const std::string&) { EXPECT_TRUE(w.Press(toolkit::Key::N, true)); }},
        {"Ctrl+O",
         [](Editor&, fake::Window& w, const std::string& next) {
             w.answers.push_back(text::FromUtf8(next));
             EXPECT_TRUE(w.Press(toolkit::Key::O, true));
         }},
        {"drop",
         [](Editor&, fake::Window& w, const std::string& next) { w.Drop({text::FromUtf8(next)}); }},
        {"close", [](Editor&, fake::Window&, const std::string&) { IDEForm->Close(); }},
    };
};

TEST_F(Unsaved, CancelKeepsEverythingAsItWas) {
    for (const Leaving& way : ways) {
        SCOPED_TRACE(way.how);
        // After a Cancel, Ctrl+O shows no dialog, so the path queued for it is left over. It is
        // thrown away here, or a later dialog would take it.
        window->answers.clear();
        window->saveAnswers.push_back(SaveAnswer::Cancel);
        way.act(*this, *window, Path("next.es"));
        EXPECT_EQ(window->questions.back(), "Save changes to current.es?");
        EXPECT_EQ(Script(), "changed");
        EXPECT_EQ(text::ToUtf8(IDEForm->FileName), Path("current.es"));
        EXPECT_FALSE(window->closed);
        EXPECT_EQ(events().back(), "focus Text");
    }
    // One question for each way: a Cancel ends the attempt and is not asked again.
    EXPECT_EQ(window->questions.size(), ways.size());
    EXPECT_EQ(window->dialogs.size(), 1u);  // the first open's only
    EXPECT_EQ(ReadFile(Path("current.es")), "current\n");
}

// Runs the four ways of leaving with both answers, eight rounds in all, each starting again from
// current.es as it was.
TEST_F(Unsaved, DontSaveLetsTheChangesGoAndSaveKeepsThem) {
    for (const SaveAnswer answer : {SaveAnswer::DontSave, SaveAnswer::Save}) {
        for (const Leaving& way : ways) {
            const bool save = answer == SaveAnswer::Save;
            SCOPED_TRACE(std::string(way.how) + (save ? ", Save" : ", Don't Save"));
            // Each time from current.es with a change.
            window->closed = false;
            WriteFile(Path("current.es"), "current\n");
            Choose(Path("current.es"));
            // For the Ctrl+O that sets up the round, in case the last round left something
            // unsaved. If no question comes the answer stays unused, and the assignment further
            // down replaces it.
            window->saveAnswers = {SaveAnswer::DontSave};
            CtrlO();
            Type(u"changed");
            window->saveAnswers = {answer};
            way.act(*this, *window, Path("next.es"));
            // Save writes to current.es without a dialog, since that file has a name. The path
            // queued by Ctrl+O is therefore still there for the open that follows.
            EXPECT_EQ(ReadFile(Path("current.es")), save ? "changed" : "current\n");
            if (std::string(way.how) == "close") {
                EXPECT_TRUE(window->closed);
                // Open again for the next round.
                application.reset();
                // Makes a new form and a new fake window, and points window at it. References to
                // the old window's controls are dead from here on.
                Open();
            } else if (std::string(way.how) == "Ctrl+N") {
                EXPECT_EQ(Script(), "");
                EXPECT_TRUE(IDEForm->FileName.empty());
            } else {
                EXPECT_EQ(Script(), "next\r\n");
                EXPECT_EQ(text::ToUtf8(IDEForm->FileName), Path("next.es"));
            }
        }
    }
}

// Choosing Save is a promise that the text is kept, so the window may close only once a save has
// succeeded. The three attempts to close cancel the dialog, fail to write, and succeed.
TEST_F(Unsaved, ASaveThatFailsOrIsCancelledKeepsTheWindowOpen) {
    // With no file: Save asks for one; a cancelled dialog keeps everything.
    window->saveAnswers = {SaveAnswer::DontSave};
    EXPECT_TRUE(window->Press(toolkit::Key::N, true));
    Type(u"new script");
    window->saveAnswers = {SaveAnswer::Save};
    // No file is queued, so the dialog that Save brings up is cancelled.
    IDEForm->Close();
    EXPECT_EQ(window->questions.back(), "Save changes to Untitled?");
    EXPECT_EQ(window->dialogs.back().kind, "save");
    EXPECT_FALSE(window->closed);
    EXPECT_EQ(Script(), "new script");
    // A save that fails says why and keeps the window.
    fs::create_directory(dir.path() / "folder");
    window->saveAnswers = {SaveAnswer::Save};
    Choose(Path("folder"));
    IDEForm->Close();
    EXPECT_FALSE(window->closed);
    EXPECT_EQ(LastLog(), "Cannot save \"" + Path("folder") + "\": Is a directory");
    // One that works closes it.
    window->saveAnswers = {SaveAnswer::Save};
    Choose(Path("new.es"));
    IDEForm->Close();
    EXPECT_TRUE(window->closed);
    EXPECT_EQ(ReadFile(Path("new.es")), "new script");
}

TEST_F(Editor, CtrlSAsksBeforeOverwritingAFileChangedByAnotherProgram) {
    WriteFile(Path("a.es"), "one\n");
    Choose(Path("a.es"));
    CtrlO();
    Type(u"mine");
    CtrlS();  // unchanged on disk: saved without a question
    EXPECT_TRUE(window->questions.empty());
    EXPECT_EQ(ReadFile(Path("a.es")), "mine");
    Type(u"mine again");
    // Two ways in which a file changes under the editor: its content is rewritten, or another file
    // is renamed over it, so that the path leads to a different file.
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"a line added", [&] { WriteFile(Path("a.es"), "mine\nadded by another\n"); }},
        {"replaced by a new file",
         [&] {
             WriteFile(Path("other.es"), "mine");
             fs::rename(Path("other.es"), Path("a.es"));
         }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        change.change();
        const std::string outside = ReadFile(Path("a.es"));
        // No answer is queued, which the fake takes as No.
        CtrlS();  // No: the other program's text stays
        EXPECT_EQ(window->questions.back(),
                  "a.es was changed by another program since it was opened or saved here. "
                  "Overwrite it with the script?");
        EXPECT_EQ(ReadFile(Path("a.es")), outside);
        EXPECT_EQ(LastLog(), "Not saved, changed by another program: \"" + Path("a.es") + "\"");
        window->yesNoAnswers.push_back(true);
        CtrlS();
        EXPECT_EQ(ReadFile(Path("a.es")), "mine again");
        // After the overwrite the form must remember the file as it stands now. Otherwise each
        // later Ctrl+S would ask about its own save.
        const size_t asked = window->questions.size();
        CtrlS();  // saved by us since: no question
        EXPECT_EQ(window->questions.size(), asked);
    }
    // A file that is gone is written anew without a question.
    fs::remove(Path("a.es"));
    const size_t asked = window->questions.size();
    // There is nothing left to overwrite, so nobody's changes can be lost.
    CtrlS();
    EXPECT_EQ(window->questions.size(), asked);
    EXPECT_EQ(ReadFile(Path("a.es")), "mine again");
}

TEST_F(Editor, CtrlGPutsTheCaretOnTheLineAsked) {
    Type(u"a\r\nb\r\nc\r\nd");
    Text().caretLine = 1;
    window->numberAnswers = {3, std::nullopt};
    EXPECT_TRUE(window->Press(toolkit::Key::G, true));
    EXPECT_EQ(window->questions.back(), "Go to line|Line number (1 to 4):|2|1|1000000000");
    EXPECT_EQ(Text().caretLine, 2);
    EXPECT_EQ(events(), (Lines{"number question", "go to line 3 in Text", "focus Text"}));
    events().clear();
    EXPECT_TRUE(window->Press(toolkit::Key::G, true));  // cancelled
    EXPECT_EQ(events(), (Lines{"number question", "focus Text"}));
    // A line past the last is said to be, as Notepad says it, and asked
    // again from the number typed; the caret stays until a line is given.
    events().clear();
    window->numberAnswers = {5, 4};
    EXPECT_TRUE(window->Press(toolkit::Key::G, true));
    EXPECT_EQ(window->messages,
              (Lines{"Go to line|The line number is beyond the total number of lines"}));
    EXPECT_EQ(window->questions.back(), "Go to line|Line number (1 to 4):|5|1|1000000000");
    EXPECT_EQ(events(),
              (Lines{"number question", "number question", "go to line 4 in Text", "focus Text"}));
}

TEST_F(Editor, ALogLineNamingALineOfTheScriptLeadsToIt) {
    WriteFile(Path("a.es"), "1\n2\n3\n4\n5\n");
    Choose(Path("a.es"));
    CtrlO();
    const struct {
        std::u16string line;
        int goesTo;  // 0: nowhere
    } cases[] = {
        {u"\tat f ([text]:3)", 3},
        {u"Error: boom at [text]:2:7", 2},
        {u"SyntaxError: [text]:4: unexpected token", 4},
        {u"a.es:5: error", 5},
        {text::FromUtf8(Path("a.es")) + u":2", 2},
        {u"at [text]:99", 6},  // past the end: the last line
        {u"ba.es:3", 0},
        {u"a.es: 3", 0},
        {u"[text]:0", 0},
        {u"no line here", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text::ToUtf8(c.line));
        Text().caretLine = 0;
        events().clear();
        window->memos.at("Log")->ChooseLine(c.line);
        if (c.goesTo == 0) {
            // Not even the focus moves when the line names no place.
            EXPECT_TRUE(events().empty());
        } else {
            EXPECT_EQ(Text().caretLine, c.goesTo - 1);
            EXPECT_EQ(events().back(), "focus Text");
        }
    }
}

// --- finding the way in a script -----------------------------------------------

TEST(Find, MatchesDownUpWrappingWholeWordsAndCase) {
    // The places used below: "Two" is at 4 to 7, "two" at 8 to 11, CR LF at 11 to 13, "twofold" at
    // 13 to 20 and the last "two" at 21 to 24. An end is the place after the last character.
    const std::u16string text = u"one Two two\r\ntwofold two";
    // Searching down, a match has to begin at or after the starting place: from 5 the one at 4 is
    // passed over. Searching up, it has to end at or before it: from 11 the match 8 to 11 is
    // taken, from 10 it is not, and 4 to 7 comes instead. Finding none that way, the search goes
    // on once from the other end and says so.
    const struct {
        const char16_t* what;
        size_t from;
        find::Options options;
        std::optional<find::Match> match;
    } cases[] = {
        {u"two", 0, {}, find::Match{4, 7, false}},
        {u"two", 0, {.matchCase = true}, find::Match{8, 11, false}},
        {u"two", 5, {}, find::Match{8, 11, false}},
        {u"two", 22, {}, find::Match{4, 7, true}},  // past the last: from the start
        {u"two", 13, {.wholeWord = true}, find::Match{21, 24, false}},
        {u"two", 13, {}, find::Match{13, 16, false}},
        {u"two", 11, {.down = false}, find::Match{8, 11, false}},
        {u"two", 10, {.down = false}, find::Match{4, 7, false}},
        {u"two", 3, {.down = false}, find::Match{21, 24, true}},  // from the end
        {u"two\r\ntwo", 0, {}, find::Match{8, 16, false}},        // across the line break
        {u"TWOFOLD", 0, {.wholeWord = true}, find::Match{13, 20, false}},
        {u"three", 0, {}, std::nullopt},
        {u"fold", 0, {.wholeWord = true}, std::nullopt},
        {u"", 0, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text::ToUtf8(c.what) + " from " + std::to_string(c.from));
        const auto match = find::Next(text, c.what, c.from, c.options);
        ASSERT_EQ(match.has_value(), c.match.has_value());
        // The line before has made sure that both are empty or neither is, so an expected miss
        // ends here.
        if (!match) continue;
        EXPECT_EQ(match->start, c.match->start);
        EXPECT_EQ(match->end, c.match->end);
        EXPECT_EQ(match->wrapped, c.match->wrapped);
    }
    // Case folds beyond ASCII; whole words are words of any script.
    EXPECT_EQ(find::Next(u"\u0416\u0430\u0440 \u0436\u0430\u0440\u0430", u"\u0436\u0430\u0440", 0,
                         {.wholeWord = true})
                  ->start,
              0u);
    EXPECT_FALSE(
        find::Next(u"\u0436\u0430\u0440\u0430", u"\u0436\u0430\u0440", 0, {.wholeWord = true}));
    const find::Replaced replaced = find::ReplaceAll(text, u"TWO", u"2", {});
    EXPECT_EQ(replaced.text, u"one 2 2\r\n2fold 2");
    // "Two", "two", the beginning of "twofold" and the last "two". The case is ignored and whole
    // words are not asked for.
    EXPECT_EQ(replaced.count, 4u);
    // Matches do not overlap, and what was put in is not searched again: four letters hold two
    // matches, which leave two letters.
    EXPECT_EQ(find::ReplaceAll(u"aaaa", u"aa", u"a", {}).text, u"aa");
    EXPECT_EQ(find::ReplaceAll(text, u"two", u"2", {.matchCase = true, .wholeWord = true}).text,
              u"one Two 2\r\ntwofold 2");
}

// Works on a text of 28 characters in three lines: "alpha" is at 0, "beta" at 6 and 12, "BETA" at
// 24. The Select call is not idle: it runs the caret handler, which fills the status line, while
// setting typed directly does not.
class Finding : public Editor {
protected:
    void SetUp() override {
        Editor::SetUp();
        Text().typed = u"alpha beta\r\nbeta gamma\r\nBETA";
        Text().Select(0, 0);
    }
    std::string Status() { return window->labels.at("Status")->shown; }
    // Gives the selected text with its place, because two of the matches read the same and only
    // the place tells them apart.
    std::string Selected(fake::Memo& memo) {
        const auto [from, to] = memo.Selection();
        return text::ToUtf8(memo.typed.substr(from, to - from)) + " at " + std::to_string(from);
    }
    // Sends a request as the find dialog would. The handler exists only after Ctrl+F or Ctrl+H has
    // shown a dialog; before that the call would throw.
    void Ask(toolkit::FindRequest::Action action, const std::u16string& what,
             const std::u16string& with = {}, bool down = true) {
        toolkit::FindRequest request;
        request.action = action;
        request.what = what;
        request.with = with;
        request.down = down;
        window->onFind(request);
    }
};

TEST_F(Finding, TheStatusLineTellsTheCaretsPlaceInThePaneWithTheFocus) {
    const struct {
        size_t anchor, caret;
        std::string status;
    } cases[] = {
        {0, 0, "Text  Ln 1, Col 1"},
        {3, 3, "Text  Ln 1, Col 4"},
        {12, 12, "Text  Ln 2, Col 1"},
        {12, 16, "Text  Ln 2, Col 5, 4 selected"},
        {6, 14, "Text  Ln 2, Col 3, 7 selected"},  // the line break counts one
        {29, 29, "Text  Ln 3, Col 5"},
    };
    for (const auto& c : cases) {
        Text().Select(c.anchor, c.caret);
        EXPECT_EQ(Status(), c.status);
        // Whole in the tooltip, where the line shows it shortened.
        EXPECT_EQ(window->labels.at("Status")->hint, c.status);
    }
    // Another pane takes the focus: its caret is told; Text's moves are not.
    fake::Memo& log = *window->memos.at("Log");
    log.typed = u"x\r\nyz";
    log.Enter();
    EXPECT_EQ(Status(), "Log  Ln 1, Col 1");
    log.Select(5, 5);
    EXPECT_EQ(Status(), "Log  Ln 2, Col 3");
    Text().Select(0, 0);
    EXPECT_EQ(Status(), "Log  Ln 2, Col 3");
    window->edits.at("Result")->content = u"result";
    window->edits.at("Result")->Enter();
    window->edits.at("Result")->Select(1, 4);
    EXPECT_EQ(Status(), "Result  Ln 1, Col 5, 3 selected");
}

// Each search begins at the end of the selection, so the match just found is not found again. The
// three matches come at 6, 12 and 24, the last despite its capitals, and the fourth search wraps
// to 6. F3 repeats the last request without the dialog, and Shift+F3 turns its direction round.
TEST_F(Finding, FindGoesFromTheSelectionWrapsAndSaysWhatItFound) {
    Text().Select(0, 5);  // "alpha": what the dialog starts with
    EXPECT_TRUE(window->Press(toolkit::Key::F, true));
    ASSERT_EQ(window->finds.size(), 1u);
    EXPECT_EQ(window->finds[0].first, "find");
    EXPECT_EQ(text::ToUtf8(window->finds[0].second.what), "alpha");
    using Action = toolkit::FindRequest::Action;
    Ask(Action::FindNext, u"beta");
    EXPECT_EQ(Selected(Text()), "beta at 6");
    Ask(Action::FindNext, u"beta");
    EXPECT_EQ(Selected(Text()), "beta at 12");
    EXPECT_TRUE(window->Press(toolkit::Key::F3, false));
    EXPECT_EQ(Selected(Text()), "BETA at 24");
    EXPECT_EQ(Status(), "Text  Ln 3, Col 5, 4 selected");
    EXPECT_TRUE(window->Press(toolkit::Key::F3, false));
    EXPECT_EQ(Selected(Text()), "beta at 6");
    EXPECT_EQ(Status(), "Text  Ln 1, Col 11, 4 selected    Passed the end, went on from the start");
    EXPECT_TRUE(window->Press(toolkit::Key::F3, false, true));  // Shift+F3: back
    EXPECT_EQ(Selected(Text()), "BETA at 24");
    events().clear();
    // A miss leaves the selection alone, so that the next search starts from the same place. The
    // user is told by a beep and the status line.
    Ask(Action::FindNext, u"delta");
    EXPECT_EQ(Selected(Text()), "BETA at 24");
    EXPECT_EQ(events(), (Lines{"read Text", "beep"}));
    EXPECT_EQ(Status(), "Text  Ln 3, Col 5, 4 selected    Cannot find \"delta\"");
    // In the pane that has the focus, read-only or not.
    fake::Memo& log = *window->memos.at("Log");
    log.typed = u"one\r\ntwo";
    log.Enter();
    EXPECT_TRUE(window->Press(toolkit::Key::F, true));
    // The dialog was asked for from Log, so the search goes there. "two" begins at 5, after "one"
    // and the CR LF.
    Ask(Action::FindNext, u"TWO");
    EXPECT_EQ(Selected(log), "two at 5");
}

// F3 goes on the way last chosen in the dialog, Shift+F3 once the other
// way; F3 and Shift+F3 pressed in the dialog search for what its box holds
// then.
TEST_F(Finding, F3GoesTheWayChosenAndFromTheDialogFindsWhatItsBoxHolds) {
    using Action = toolkit::FindRequest::Action;
    EXPECT_TRUE(window->Press(toolkit::Key::F, true));
    Text().Select(30, 30);                      // the end
    Ask(Action::FindNext, u"beta", {}, false);  // Up
    EXPECT_EQ(Selected(Text()), "BETA at 24");
    EXPECT_TRUE(window->Press(toolkit::Key::F3, false));
    EXPECT_EQ(Selected(Text()), "beta at 12");
    EXPECT_TRUE(window->Press(toolkit::Key::F3, false, true));
    EXPECT_EQ(Selected(Text()), "BETA at 24");
    EXPECT_TRUE(window->Press(toolkit::Key::F3, false));  // still up
    EXPECT_EQ(Selected(Text()), "beta at 12");
    // The dialog's F3 with "gamma" typed in its box; its Shift+F3 searches
    // down once, up being chosen, and F3 goes on up.
    Ask(Action::FindNext, u"a", {}, false);
    EXPECT_EQ(Selected(Text()), "a at 9");
    Ask(Action::FindPrevious, u"a", {}, false);
    EXPECT_EQ(Selected(Text()), "a at 15");
    EXPECT_TRUE(window->Press(toolkit::Key::F3, false));
    EXPECT_EQ(Selected(Text()), "a at 9");
    Ask(Action::FindNext, u"gamma", {}, true);
    EXPECT_EQ(Selected(Text()), "gamma at 17");
}

// A pattern with line ends, of any form, finds across the script's lines
// (which the panes join by CR LF), and replaces across them; the status line
// shows it on one line.
TEST_F(Finding, APatternWithLineEndsFindsAcrossLines) {
    using Action = toolkit::FindRequest::Action;
    EXPECT_TRUE(window->Press(toolkit::Key::H, true));
    for (const char16_t* what : {u"beta\nbeta", u"beta\r\nbeta", u"beta\rbeta"}) {
        Text().Select(0, 0);
        Ask(Action::FindNext, what);
        EXPECT_EQ(Selected(Text()), "beta\r\nbeta at 6");
    }
    Ask(Action::FindNext, u"a\nb\nc");
    EXPECT_EQ(Status(), "Text  Ln 2, Col 5, 9 selected    Cannot find \"a\u21B5b\u21B5c\"");
    Ask(Action::ReplaceAll, u"gamma\nBETA", u"end\nof it");
    EXPECT_EQ(Script(), "alpha beta\r\nbeta end\r\nof it");
}

TEST_F(Finding, ReplaceTakesTheMatchSelectedAndReplaceAllIsOneEdit) {
    using Action = toolkit::FindRequest::Action;
    EXPECT_TRUE(window->Press(toolkit::Key::H, true));
    ASSERT_EQ(window->finds.size(), 1u);
    EXPECT_EQ(window->finds[0].first, "replace");
    // Nothing selected yet: Replace first finds.
    Ask(Action::Replace, u"beta", u"B");
    EXPECT_EQ(Script(), "alpha beta\r\nbeta gamma\r\nBETA");
    EXPECT_EQ(Selected(Text()), "beta at 6");
    Ask(Action::Replace, u"beta", u"B");
    EXPECT_EQ(Script(), "alpha B\r\nbeta gamma\r\nBETA");
    EXPECT_EQ(Selected(Text()), "beta at 9");
    const int sets = Text().sets;
    auto& copyTimer = *window->timers.at(0);
    const int starts = copyTimer.starts;
    Ask(Action::ReplaceAll, u"beta", u"[b]");
    EXPECT_EQ(Script(), "alpha B\r\n[b] gamma\r\n[b]");
    EXPECT_EQ(Text().sets, sets + 1);         // one edit, which one undo takes back
    EXPECT_EQ(copyTimer.starts, starts + 1);  // and the recovery copy follows it
    EXPECT_EQ(Status(), "Text  Ln 1, Col 1    Replaced 2 matches");
    Ask(Action::ReplaceAll, u"beta", u"[b]");
    EXPECT_EQ(Text().sets, sets + 1);
    EXPECT_EQ(Status(), "Text  Ln 1, Col 1    Cannot find \"beta\"");
}

TEST_F(Editor, TheStatusLineNamesTheFileAndMarksUnsavedChanges) {
    auto& file = *window->labels.at("FileStatus");
    EXPECT_TRUE(file.rightAligned);
    // Types through the memo, so that its change handler runs and the label follows. The fixture's
    // Type would leave the label as it was.
    const auto type = [&](size_t from, size_t to, const std::u16string& typing) {
        Text().Select(from, to);
        Text().Type(typing);
        return file.shown;
    };
    EXPECT_EQ(type(0, 0, u"x"), "Untitled *");
    EXPECT_EQ(type(0, 1, u""), "Untitled");  // back to the text saved
    EXPECT_EQ(file.hint, "Not saved to a file yet");
    Choose(Path("a.es"));
    CtrlS();
    EXPECT_EQ(file.shown, "a.es");
    EXPECT_EQ(file.hint, Path("a.es"));
    // Adds two letters and takes them out again, then changes one letter for another. The mark
    // goes by the whole text: the length alone would miss the last case.
    EXPECT_EQ(type(2, 2, u"yy"), "a.es *");
    EXPECT_EQ(type(2, 4, u""), "a.es");
    EXPECT_EQ(type(0, 1, u"T"), "a.es *");  // as long as the text saved, not the same
    EXPECT_EQ(type(0, 1, u"t"), "a.es");
    type(0, 0, u"!");
    window->saveAnswers = {toolkit::SaveAnswer::DontSave};
    EXPECT_TRUE(window->Press(toolkit::Key::N, true));
    EXPECT_EQ(file.shown, "Untitled");
    WriteFile(Path("b.es"), "b");
    Choose(Path("b.es"));
    CtrlO();
    EXPECT_EQ(file.shown, "b.es");
}

// --- the menu bar -------------------------------------------------------------

using Menus = Editor;

TEST_F(Menus, EveryCommandIsInTheMenuWithItsKey) {
    // Menu, item as shown ("" a separator), its key, whether the window binds
    // the key (else the panes take it themselves).
    const struct {
        std::string menu, item, key;
        bool bound;
    } expected[] = {
        {"&File", "&New", "Ctrl+N", true},
        {"&File", "&Open...", "Ctrl+O", true},
        {"&File", "&Save", "Ctrl+S", true},
        {"&File", "Save &As...", "Ctrl+Shift+S", true},
        {"&File", "", "", true},
        {"&File", "E&xit", "", true},
        {"&Edit", "&Undo", "Ctrl+Z", false},
        {"&Edit", "Re&do", "Ctrl+Shift+Z", false},
        {"&Edit", "", "", true},
        {"&Edit", "Cu&t", "Ctrl+X", false},
        {"&Edit", "&Copy", "Ctrl+C", false},
        {"&Edit", "&Paste", "Ctrl+V", false},
        {"&Edit", "De&lete", "Del", false},
        {"&Edit", "", "", true},
        {"&Edit", "&Find...", "Ctrl+F", true},
        {"&Edit", "Find &Next", "F3", true},
        {"&Edit", "Find Pre&vious", "Shift+F3", true},
        {"&Edit", "&Replace...", "Ctrl+H", true},
        {"&Edit", "&Go To...", "Ctrl+G", true},
        {"&Edit", "", "", true},
        {"&Edit", "Select &All", "Ctrl+A", false},
        {"&Run", "&Run", "F5", true},
        {"&Run", "Go to &Failing Line", "F8", true},
        {"&Help", "&Keys", "F1", true},
        {"&Help", "&About zalbench", "", true},
    };
    std::vector<std::string> shown, wanted;
    for (const toolkit::Menu& menu : window->menus) {
        for (const toolkit::MenuItem& item : menu.items) {
            shown.push_back(text::ToUtf8(menu.caption) + "|" + text::ToUtf8(item.caption) + "|" +
                            (item.key ? text::ToUtf8(toolkit::KeyName(*item.key)) : "") + "|" +
                            (item.bound ? "bound" : "named"));
            // Every item but a separator does something.
            EXPECT_EQ(static_cast<bool>(item.onChoose), !item.caption.empty()) << shown.back();
        }
    }
    for (const auto& item : expected) {
        wanted.push_back(item.menu + "|" + item.item + "|" + item.key + "|" +
                         (item.bound ? "bound" : "named"));
    }
    EXPECT_EQ(shown, wanted);
    // No key is bound twice: a toolkit would run neither, or both.
    std::vector<std::string> keys;
    for (const auto& [shortcut, handler] : window->shortcuts) {
        keys.push_back(text::ToUtf8(toolkit::KeyName(shortcut)));
    }
    for (const toolkit::Menu& menu : window->menus) {
        for (const toolkit::MenuItem& item : menu.items) {
            if (item.key && item.bound) keys.push_back(text::ToUtf8(toolkit::KeyName(*item.key)));
        }
    }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

TEST_F(Menus, EachItemDoesWhatItsKeyDoes) {
    const struct {
        std::string menu, item;
        std::function<void()> check;
    } items[] = {
        {"File", "Save As...", [&] { EXPECT_EQ(window->dialogs.back().kind, "save"); }},
        {"File", "Open...", [&] { EXPECT_EQ(window->dialogs.back().kind, "open"); }},
        {"Edit", "Go To...",
         [&] { EXPECT_TRUE(window->questions.back().starts_with("Go to line|")); }},
        {"Edit", "Find...", [&] { EXPECT_EQ(window->finds.back().first, "find"); }},
        {"Edit", "Replace...", [&] { EXPECT_EQ(window->finds.back().first, "replace"); }},
        {"Run", "Run", [&] { EXPECT_EQ(Calls().at(2), "RunText(\"typed before\", \"\", 1)"); }},
    };
    for (const auto& item : items) {
        EXPECT_TRUE(window->Choose(item.menu, item.item)) << item.item;
        item.check();
    }
    // Exit closes as the close button does: unsaved changes are asked about
    // first, and Cancel keeps the window.
    Text().Type(u"!");
    EXPECT_TRUE(window->Choose("File", "Exit"));
    EXPECT_FALSE(window->closed);
    EXPECT_EQ(window->questions.back(), "Save changes to Untitled?");
    window->saveAnswers = {toolkit::SaveAnswer::DontSave};
    EXPECT_TRUE(window->Choose("File", "Exit"));
    EXPECT_TRUE(window->closed);
}

TEST_F(Menus, EditCommandsGoToThePaneWithTheFocusAndAreGreyedWhereTheyCannotAct) {
    using toolkit::EditCommand;
    const std::vector<std::string> commands = {"Undo",  "Redo",   "Cut",       "Copy",
                                               "Paste", "Delete", "Select All"};
    for (const std::string& command : commands) {
        EXPECT_TRUE(window->Choose("Edit", command));
    }
    EXPECT_EQ(events(), (Lines{"undo Text", "redo Text", "cut Text", "copy Text", "paste Text",
                               "delete Text", "select all Text"}));
    // Log has the focus now, and what it cannot do is greyed out each time
    // the menu opens.
    fake::Memo& log = *window->memos.at("Log");
    log.Enter();
    log.able = {{EditCommand::Undo, false},    {EditCommand::Redo, false},
                {EditCommand::Cut, false},     {EditCommand::Copy, true},
                {EditCommand::Paste, false},   {EditCommand::Delete, false},
                {EditCommand::SelectAll, true}};
    events().clear();
    for (const std::string& command : commands) window->Choose("Edit", command);
    EXPECT_EQ(events(), (Lines{"copy Log", "select all Log"}));
    for (const std::string& command : commands) {
        const bool greyed = window->disabled.contains(window->ItemAt("Edit", command));
        EXPECT_EQ(greyed, command != "Copy" && command != "Select All") << command;
    }
    // The commands whose keys the window binds stay as they were.
    EXPECT_FALSE(window->disabled.contains(window->ItemAt("Edit", "Find...")));
    window->edits.at("Result")->Enter();
    window->Choose("Edit", "Cut");
    EXPECT_FALSE(window->disabled.contains(window->ItemAt("Edit", "Cut")));
    EXPECT_EQ(events().back(), "cut Result");
}

TEST_F(Menus, HelpNamesEveryKeyAndTheVersions) {
    EXPECT_TRUE(window->Press(toolkit::Key::F1, false));
    ASSERT_EQ(window->messages.size(), 1u);
    const std::string keys = window->messages.back();
    EXPECT_TRUE(keys.starts_with("Keys|New: Ctrl+N\n")) << keys;
    for (const char* line :
         {"\nSave As: Ctrl+Shift+S\n", "\nCopy: Ctrl+C\n", "\nDelete: Del\n",
          "\nRedo: Ctrl+Shift+Z\n", "\nFind Previous: Shift+F3\n", "\nRun: F5 or Ctrl+Enter\n",
          "\nGo to Failing Line: F8\n", "\nKeys: F1\n"}) {
        EXPECT_NE(keys.find(line), std::string::npos) << line;
    }
    EXPECT_TRUE(window->Choose("Help", "About zalbench"));
    EXPECT_EQ(window->messages.back(), "About zalbench|zalbench " ZALBENCH_VERSION
                                       "\n\nZAL.dll: DLL version "
                                       "GetVersion");
}

// The label is written before the busy cursor is set, so that a long run already says what is
// going on. The history notes how many events came before each text. The list was cleared when the
// fixture was set up, so 0 means that nothing had happened yet.
TEST_F(Finding, ARunSaysItRunsBeforeTheBusyCursorAndTheStatusComesBackAfter) {
    Text().Select(3, 3);
    auto& status = *window->labels.at("Status");
    status.history.clear();
    window->Click("Run");
    ASSERT_GE(status.history.size(), 2u);
    EXPECT_EQ(status.history.front().first, "Running...");
    // Before the busy cursor, and before Text was read for the run.
    EXPECT_EQ(status.history.front().second, 0u);
    EXPECT_EQ(events().front(), "busy");
    // The caret has not moved, so the line is the one from before the run.
    EXPECT_EQ(status.shown, "Text  Ln 1, Col 4");
}

TEST_F(Finding, AFailedRunMarksItsLineUntilTheLineIsEditedOrTheNextRun) {
    // Go to Failing Line is greyed out, and F8 runs nothing, while no line
    // is marked.
    const auto failingLine = window->ItemAt("Run", "Go to Failing Line");
    const auto greyed = [&] {
        window->onMenuOpening(failingLine.first);
        return window->disabled.contains(failingLine);
    };
    EXPECT_TRUE(greyed());
    EXPECT_FALSE(window->Press(toolkit::Key::F8, false));
    Text().typed = u"1\r\n2\r\n3\r\n4\r\n5";
    Answer("GetLog", "Error: boom\r\n\tat [text]:3\r\n");
    window->Click("Run");
    EXPECT_FALSE(greyed());
    EXPECT_EQ(IDEForm->MarkedLine, 3);
    EXPECT_EQ(Text().markedLine, 2);
    EXPECT_EQ(Text().shownLine, 2);
    EXPECT_TRUE(Text().lineNumbers);
    // F8 goes to it.
    Text().caretLine = 0;
    EXPECT_TRUE(window->Press(toolkit::Key::F8, false));
    EXPECT_EQ(Text().caretLine, 2);
    // Lines added or taken above move it with its line; an edit elsewhere
    // leaves it.
    Text().Select(1, 1);
    Text().Type(u"\r\nnew");  // line 1 split: one line more above
    EXPECT_EQ(Text().markedLine, 3);
    Text().Select(Text().typed.size(), Text().typed.size());
    Text().Type(u"!");
    EXPECT_EQ(Text().markedLine, 3);
    Text().Select(0, 6);  // "1\r\nnew" and its line break go
    Text().Type(u"");
    EXPECT_EQ(Text().markedLine, 2);
    EXPECT_EQ(Script(), "\r\n2\r\n3\r\n4\r\n5!");
    // An edit of the marked line takes the mark away.
    Text().Select(6, 6);  // after "3"
    Text().Type(u"x");
    EXPECT_EQ(Text().markedLine, -1);
    EXPECT_EQ(IDEForm->MarkedLine, 0);
    EXPECT_TRUE(greyed());
    // A run names it again; a run with no error clears it.
    window->Click("Run");
    EXPECT_EQ(Text().markedLine, 2);
    Answer("GetLog", "fine\r\n");
    window->Click("Run");
    EXPECT_EQ(Text().markedLine, -1);
}

// --- the recovery copy -------------------------------------------------------

// A record's origin: the file's name alone.
recovery::Origin From(const text::WideString& fileName) {
    recovery::Origin origin;
    origin.fileName = fileName;
    return origin;
}

class Recovery : public Workbench {
protected:
    fs::path State() { return dir.path() / "state" / "zalbench"; }
    // Slot n's files: its copy, its record, its lock.
    fs::path Copy(int slot = 1) { return State() / ("recovery-" + std::to_string(slot) + ".es"); }
    fs::path Record(int slot = 1) {
        return State() / ("recovery-" + std::to_string(slot) + ".file");
    }
    fake::Memo& Text() { return *window->memos.at("Text"); }
    fake::Timer& Timer() { return *window->timers.at(0); }
    // The user types at the end of the script.
    void TypeAtEnd(const std::u16string& typing) {
        Text().Select(Text().typed.size(), Text().typed.size());
        Text().Type(typing);
    }
    Lines Log() { return Utf8(*IDEForm->Log->Lines); }
    // The window is ended from outside: no close, no question; its lock goes
    // with it, as with a killed program.
    void End() {
        application.reset();
        IDEForm = nullptr;
        window = nullptr;
        zal::Close(Session);
    }
    // A copy left by a window that is gone, and its record, written
    // `minutesAgo` before now.
    void Leave(int slot, const std::string& bytes, const recovery::Origin& origin,
               int minutesAgo = 0) {
        fs::create_directories(State());
        WriteFile(Copy(slot), bytes);
        WriteFile(Record(slot), recovery::WriteRecord(origin, bytes));
        fs::last_write_time(Copy(slot),
                            fs::file_time_type::clock::now() - std::chrono::minutes(minutesAgo));
    }
    std::string Named(const std::string& name) {
        const fs::path file = dir.path() / name;
        WriteFile(file, "on disk\n");
        return file.string();
    }
};

TEST_F(Recovery, ARunWithUnsavedChangesKeepsACopyAndACleanCloseRemovesIt) {
    Open();
    Click();  // nothing typed: nothing written
    EXPECT_FALSE(fs::exists(dir.path() / "state"));
    Type(u"unsaved\r\n\u0436");
    Click();
    EXPECT_EQ(ReadFile(Copy()), "unsaved\r\n\xD0\xB6");
    EXPECT_EQ(Calls().back(), "GetFunctionStack()");  // the run went on
    window->saveAnswers = {toolkit::SaveAnswer::DontSave};
    IDEForm->Close();
    EXPECT_TRUE(window->closed);
    EXPECT_FALSE(fs::exists(Copy()));
    EXPECT_FALSE(fs::exists(Record()));
}

TEST_F(Recovery, TypingIsCopiedOnceItPausesNotAtEachKey) {
    Open();
    for (const char16_t* key : {u"a", u"b", u"c"}) {
        Text().Type(key);
        EXPECT_FALSE(fs::exists(Copy()));
    }
    EXPECT_EQ(Timer().starts, 3);  // put off by each key
    EXPECT_EQ(Timer().interval, 2000);
    EXPECT_TRUE(Timer().Elapse());
    EXPECT_EQ(ReadFile(Copy()), "abc");
    EXPECT_TRUE(ReadFile(Record()).starts_with("zalbench recovery 2\ncopy 3 "));
    // Taken back to what it was (nothing): the copy goes.
    Text().typed.clear();
    Text().Select(0, 0);
    Text().Type(u"");
    EXPECT_TRUE(Timer().Elapse());
    EXPECT_FALSE(fs::exists(Copy()));
}

TEST_F(Recovery, TypingThatNeverPausesIsCopiedHalfAMinuteAfterItsFirstKey) {
    Open();
    auto now = std::chrono::steady_clock::now();
    IDEForm->Now = [&] { return now; };
    for (int second = 0; second <= 40; ++second) {
        TypeAtEnd(u"x");
        now += std::chrono::seconds(1);
    }
    // Put off by the keys of the first half minute only: the last start was
    // then, and its time ran out while the typing went on.
    EXPECT_EQ(Timer().starts, 30);
    EXPECT_TRUE(Timer().Elapse());
    EXPECT_EQ(ReadFile(Copy()), std::string(41, 'x'));
    // After the copy, the next key waits for a pause again.
    TypeAtEnd(u"y");
    EXPECT_EQ(Timer().starts, 31);
}

TEST_F(Recovery, ACopyThatCannotBeWrittenIsOneLogLineAndTheRunGoesOn) {
    WriteFile(dir.path() / "state", "a file, not a folder");
    Open();
    Type(u"unsaved");
    Click();
    const Lines log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "GetLog");
    EXPECT_TRUE(
        log[1].starts_with("No recovery copy of the script before this run: cannot make \"" +
                           (dir.path() / "state").string()))
        << log[1];
    EXPECT_EQ(IDEForm->Result->GetText(), u"RunText");
    // While typing: one line for the first failure, none for the next.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Text().Type(u"x");
        EXPECT_TRUE(Timer().Elapse());
    }
    EXPECT_EQ(Log().size(), 3u);
    EXPECT_TRUE(Log().back().starts_with("No recovery copy of the script: cannot make"));
}

// Once the text is in a file the copy has no purpose. Left there, it would come back at the next
// start as if it were unsaved.
TEST_F(Recovery, SavingRemovesTheCopy) {
    Open();
    Type(u"unsaved");
    Click();
    ASSERT_TRUE(fs::exists(Copy()));
    window->answers.push_back(text::FromUtf8((dir.path() / "saved.es").string()));
    EXPECT_TRUE(window->Press(toolkit::Key::S, true));
    EXPECT_FALSE(fs::exists(Copy()));
    Click();  // nothing unsaved: no copy
    EXPECT_FALSE(fs::exists(Copy()));
}

TEST_F(Recovery, AWindowEndedWithoutClosingGivesItsScriptBackUnderItsFilesName) {
    const fs::path script = dir.path() / "rec.es";
    WriteFile(script, "\xEF\xBB\xBFone\r\n");
    Open();
    IDEForm->OpenFile(text::FromUtf8(script.string()));
    TypeAtEnd(u"two");
    EXPECT_TRUE(Timer().Elapse());
    End();
    Open();
    EXPECT_EQ(text::ToUtf8(Text().typed), "one\r\ntwo");
    EXPECT_EQ(Text().undoClears, 1);
    EXPECT_EQ(text::ToUtf8(IDEForm->FileName), script.string());
    EXPECT_EQ(window->labels.at("FileStatus")->shown, "rec.es *");
    const std::string line = Log().back();
    EXPECT_TRUE(line.starts_with("Recovered the unsaved script of \"" + script.string() +
                                 "\" copied at 20"))
        << line;
    EXPECT_TRUE(line.ends_with(", before a window that was ended without closing")) << line;
    // Another program changed the file since: Ctrl+S asks first; No keeps
    // the file, Yes writes the script in the file's own form.
    WriteFile(script, "changed elsewhere, and longer");
    window->yesNoAnswers = {false, true};
    EXPECT_TRUE(window->Press(toolkit::Key::S, true));
    EXPECT_EQ(ReadFile(script), "changed elsewhere, and longer");
    EXPECT_EQ(window->questions.size(), 1u);
    EXPECT_TRUE(window->Press(toolkit::Key::S, true));
    EXPECT_EQ(ReadFile(script), "\xEF\xBB\xBFone\r\ntwo");
    EXPECT_FALSE(fs::exists(Copy()));
}

TEST_F(Recovery, ALiveWindowsCopyIsNeitherTakenNorRemovedByAnother) {
    // Another window holds slot 1 (a lock of its own open file, as another
    // process would hold it).
    std::optional<recovery::Copy> other(std::in_place, u"zalbench");
    EXPECT_TRUE(other->TakeOver().copyName.empty());
    EXPECT_TRUE(other->Write(u"the other's script", {}).empty());
    ASSERT_EQ(ReadFile(Copy(1)), "the other's script");
    Open();
    EXPECT_TRUE(Text().typed.empty());
    EXPECT_EQ(Log().size(), 1u);  // the binding's line alone
    // Saving, opening and closing remove this window's copy alone.
    const auto typedAndCopied = [&] {
        TypeAtEnd(u"mine");
        EXPECT_TRUE(Timer().Elapse());
        EXPECT_TRUE(fs::exists(Copy(2)));
    };
    typedAndCopied();
    window->answers.push_back(text::FromUtf8((dir.path() / "saved.es").string()));
    EXPECT_TRUE(window->Press(toolkit::Key::S, true));
    EXPECT_FALSE(fs::exists(Copy(2)));
    typedAndCopied();
    window->saveAnswers = {toolkit::SaveAnswer::DontSave};
    window->answers.push_back(text::FromUtf8((dir.path() / "saved.es").string()));
    EXPECT_TRUE(window->Press(toolkit::Key::O, true));
    EXPECT_FALSE(fs::exists(Copy(2)));
    typedAndCopied();
    window->saveAnswers = {toolkit::SaveAnswer::DontSave};
    IDEForm->Close();
    EXPECT_FALSE(fs::exists(Copy(2)));
    EXPECT_EQ(ReadFile(Copy(1)), "the other's script");
    // The other window is ended: the next start gives its script back.
    End();
    other.reset();
    Open();
    EXPECT_EQ(Text().typed, u"the other's script");
}

TEST_F(Recovery, TheNewestOfSeveralLeftComesBackAndEachOtherIsToldAndKept) {
    Leave(1, "oldest", {}, 30);
    Leave(2, "newest", {}, 1);
    Leave(3, "older", {}, 10);
    Open();
    EXPECT_EQ(Text().typed, u"newest");
    const Lines log = Log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_TRUE(log[1].starts_with("Recovered the unsaved script copied at ")) << log[1];
    for (const auto& [line, slot] : {std::pair{log[2], 3}, std::pair{log[3], 1}}) {
        EXPECT_TRUE(line.starts_with("Another unsaved script, copied at 20")) << line;
        EXPECT_TRUE(line.ends_with(", is kept in \"" + Copy(slot).string() +
                                   "\": the next start gives it back"))
            << line;
    }
    window->saveAnswers = {toolkit::SaveAnswer::DontSave};
    IDEForm->Close();
    EXPECT_FALSE(fs::exists(Copy(2)));
    EXPECT_TRUE(fs::exists(Copy(1)));
    application.reset();
    IDEForm = nullptr;
    Open();
    EXPECT_EQ(Text().typed, u"older");
    EXPECT_EQ(Log().size(), 3u);
}

TEST_F(Recovery, ACopyOfTheVersionBeforeComesBackAndBecomesThisWindowsOwn) {
    fs::create_directories(State());
    const std::string script = Named("old.es");
    WriteFile(State() / "recovery.es", "lost\r\nscript");
    WriteFile(State() / "recovery.file", "file " + script + "\nstamp 1 2 3 4 5\nform 1 0\n");
    Open();
    EXPECT_EQ(text::ToUtf8(Text().typed), "lost\r\nscript");
    EXPECT_EQ(text::ToUtf8(IDEForm->FileName), script);
    EXPECT_TRUE(Log().back().starts_with("Recovered the unsaved script of \"" + script))
        << Log().back();
    EXPECT_FALSE(fs::exists(State() / "recovery.es"));
    EXPECT_EQ(ReadFile(Copy()), "lost\r\nscript");
    // Unsaved: closing asks; Don't Save then removes the copy.
    window->saveAnswers = {toolkit::SaveAnswer::Cancel};
    IDEForm->Close();
    EXPECT_FALSE(window->closed);
    EXPECT_TRUE(fs::exists(Copy()));
    window->saveAnswers = {toolkit::SaveAnswer::DontSave};
    IDEForm->Close();
    EXPECT_TRUE(window->closed);
    EXPECT_FALSE(fs::exists(Copy()));
}

TEST_F(Recovery, AnyFileNameRoundTripsThroughTheRecord) {
    // A line feed, a carriage return, a backslash and escapes' look-alikes,
    // a character past U+FFFF, an unpaired surrogate (a legal Windows name).
    for (const std::u16string name :
         {u"/d/x\ny.es", u"/d/a\rb\\n\\u0041.es", u"C:\\s\\\U0001F600.es", u"C:\\s\xD800.es",
          u"/d/\u0436 \t.es"}) {
        const recovery::Origin origin = From(name);
        const recovery::ReadBack read =
            recovery::ReadRecord(recovery::WriteRecord(origin, "script"), "script");
        EXPECT_EQ(read.origin.fileName, name) << text::ToUtf8(name);
        EXPECT_EQ(read.nameLost, "");
    }
}

TEST_F(Recovery, ANameWithALineFeedIsSavedToThatFileNotToItsFirstLine) {
    const std::string name = Named("x\ny.es");
    WriteFile(dir.path() / "x", "an unrelated file");
    Open();
    IDEForm->OpenFile(text::FromUtf8(name));
    Text().Type(u"edited ");
    EXPECT_TRUE(Timer().Elapse());
    End();
    Open();
    EXPECT_EQ(text::ToUtf8(IDEForm->FileName), name);
    EXPECT_TRUE(window->Press(toolkit::Key::S, true));
    EXPECT_EQ(ReadFile(name), "edited on disk\n");
    EXPECT_EQ(ReadFile(dir.path() / "x"), "an unrelated file");
}

TEST_F(Recovery, ARecordThatCannotNameTheFileLeavesTheScriptUnnamedAndSaysWhy) {
    const std::string name = Named("x\ny.es");
    const struct {
        std::string record, why;
    } cases[] = {
        // The version before wrote the name raw: cut at its line feed.
        {"file " + name + "\nform 0 0\n", "the file's name in its record was cut at a line break"},
        {"file \xFF\xFE.es\nform 0 0\n", "the file's name in its record is not UTF-8"},
        {"file " + name + "\nform 0", "its record is cut short"},
        {"file " + name.substr(0, name.size() - 3), "its record is cut short"},
        {"zalbench recovery 2\ncopy 6 " + std::string(16, '0') + "\nfile /d/s.es\n",
         "its record is of another copy"},
        {"zalbench recovery 2\ncopy 6 0000000000000000\n", "its record is of another copy"},
        {"zalbench recovery 2\nfile /d/s.es\n", "its record is of another copy"},
        {"zalbench recovery 2\ncopy 6 " +
             [] {
                 char hash[17];
                 std::snprintf(hash, sizeof hash, "%016llx",
                               static_cast<unsigned long long>(recovery::Hash("script")));
                 return std::string(hash);
             }() +
             "\nfile /d/bad\\q.es\nform 0 0\nend\n",
         "the file's name in its record does not read back"},
        // This version's record cut short within the name.
        {recovery::WriteRecord(From(text::FromUtf8(name)), "script").substr(0, 60),
         "its record is cut short"},
    };
    for (const auto& c : cases) {
        fs::create_directories(State());
        WriteFile(Copy(), "script");
        WriteFile(Record(), c.record);
        Open();
        EXPECT_EQ(Text().typed, u"script");
        EXPECT_TRUE(IDEForm->FileName.empty()) << text::ToUtf8(IDEForm->FileName);
        EXPECT_EQ(Log().back(), "The recovered script has no file: " + c.why) << c.record;
        End();
    }
}

TEST_F(Recovery, AStampThatDoesNotReadMakesCtrlSAskFirst) {
    const std::string name = Named("s.es");
    for (const std::string stamp : {"stamp 1 2 x 4 5", "stamp 1 2 3", "stamp 1 2 3 4 5 6"}) {
        WriteFile(name, "on disk\n");
        fs::create_directories(State());
        WriteFile(Copy(), "script");
        const std::string record = recovery::WriteRecord(From(text::FromUtf8(name)), "script");
        // In its place before the end line.
        WriteFile(Record(), record.substr(0, record.size() - 4) + stamp + "\nend\n");
        Open();
        EXPECT_EQ(text::ToUtf8(IDEForm->FileName), name);
        window->yesNoAnswers = {false};
        EXPECT_TRUE(window->Press(toolkit::Key::S, true));
        EXPECT_EQ(window->questions.size(), 1u) << stamp;
        EXPECT_EQ(ReadFile(name), "on disk\n");
        // Killed again before the save: the next start still asks.
        TypeAtEnd(u"+");
        EXPECT_TRUE(Timer().Elapse());
        End();
        Open();
        window->yesNoAnswers = {true};
        EXPECT_TRUE(window->Press(toolkit::Key::S, true));
        EXPECT_EQ(window->questions.size(), 1u) << stamp;
        EXPECT_EQ(ReadFile(name), "script+");
        End();
    }
}

TEST_F(Recovery, ACopyThatIsNotUtf8ComesBackSaidAndSavesOnlyWhenAsked) {
    const std::string name = Named("s.es");
    Leave(1, "ok\r\nbad \xC3( here", From(text::FromUtf8(name)));
    Open();
    EXPECT_EQ(Text().typed, u"ok\r\nbad \uFFFD( here");
    EXPECT_EQ(window->labels.at("FileStatus")->shown, "s.es *");
    EXPECT_EQ(Log().back(), "The recovery copy \"" + Copy().string() +
                                "\" is not UTF-8 text (byte 0xC3 at offset 8): what did not "
                                "read shows as \xEF\xBF\xBD");
    window->yesNoAnswers = {false, true};
    EXPECT_TRUE(window->Press(toolkit::Key::S, true));
    EXPECT_EQ(ReadFile(name), "on disk\n");
    EXPECT_EQ(Log().back(), "Not saved, the recovered script was not text: \"" + name + "\"");
    EXPECT_TRUE(window->Press(toolkit::Key::S, true));
    EXPECT_EQ(window->questions.size(), 2u);
    EXPECT_EQ(ReadFile(name), "ok\nbad \xEF\xBF\xBD( here");
}

// Tests the function behind the double-click and the line mark by itself. The file may be given
// with its folder, with slashes or backslashes, and a log line may use just its last part. Without
// a current file only [text] counts. A number too large for an int names no line instead of a
// wrong one.
TEST(LogLines, TheScriptLineALogLineNames) {
    const struct {
        std::u16string line, file;
        std::optional<int> named;
    } cases[] = {
        {u"at [text]:12", u"", 12},
        {u"x ([text]:3:4)", u"/d/s.es", 3},
        {u"/d/s.es:7: oops", u"/d/s.es", 7},
        {u"s.es:8", u"/d/s.es", 8},
        {u"\tat g (s.es:9)", u"C:\\d\\s.es", 9},
        {u"xs.es:8", u"/d/s.es", std::nullopt},
        {u"s.es:x", u"/d/s.es", std::nullopt},
        {u"s.es:8", u"", std::nullopt},
        {u"[text]:99999999999", u"", std::nullopt},
        {u"", u"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScriptLineIn(c.line, c.file), c.named) << text::ToUtf8(c.line);
    }
}

// --- binding failures ---------------------------------------------------------

// The window opens with the single Log line, and a click adds one line.
void ExpectFailedBinding(Workbench& test, fake::Window* window, const std::string& line) {
    EXPECT_EQ(Utf8(*IDEForm->Log->Lines), Lines{line});
    // This text is unsaved at the close below, which is why Don't Save is queued there.
    test.Type(u"script");
    window->memos.at("Log")->beforeAppend = nullptr;
    window->Click("Run");
    EXPECT_EQ(Utf8(*IDEForm->Log->Lines), (Lines{line, kUnbound}));
    EXPECT_TRUE(IDEForm->Result->GetText().empty());
    EXPECT_EQ(IDEForm->Stacks->Lines->Count(), 0u);
    window->saveAnswers.push_back(toolkit::SaveAnswer::DontSave);
    IDEForm->Close();
    EXPECT_TRUE(window->closed);
    // Closing adds nothing: with no interface bound there is none to release, and so no release
    // can fail.
    EXPECT_EQ(Utf8(*IDEForm->Log->Lines), (Lines{line, kUnbound}));
    EXPECT_EQ(Session.library, nullptr);
}

using NoLibrary = Workbench;
// No library is found at all. The next suite finds a file that is not a library; the user sees the
// same line for both.
TEST_F(NoLibrary, DllError) {
    Open();
    ExpectFailedBinding(*this, window, "DLL error!");
}

TEST_F(NoLibrary, AboutSaysWhyThereIsNoInterpreter) {
    Open();
    EXPECT_TRUE(window->Choose("Help", "About zalbench"));
    EXPECT_EQ(window->messages.back(),
              "About zalbench|zalbench " ZALBENCH_VERSION "\n\nZAL.dll: DLL error!");
}

using NotALibrary = Workbench;
TEST_F(NotALibrary, DllError) {
    Open();
    ExpectFailedBinding(*this, window, "DLL error!");
}

using NoGetDouble = Workbench;
// The record stays empty: without the first entry point the library is given up before anything in
// it is called.
TEST_F(NoGetDouble, GetZalMissing) {
    Open();
    ExpectFailedBinding(*this, window, "Ошибка инициализации GetZAL");
    EXPECT_EQ(Calls(), Lines{});
}

using NoFreeDouble = Workbench;
// Both entry points are looked up before the first call, so no interface is obtained that could
// not be released later.
TEST_F(NoFreeDouble, FreeZalMissingAndGetZalInterfaceNotCalled) {
    Open();
    ExpectFailedBinding(*this, window, "Ошибка инициализации FreeZAL");
    EXPECT_EQ(Calls(), Lines{});
}

using GetFailsDouble = Workbench;
TEST_F(GetFailsDouble, InterfaceFailed) {
    Open();
    ExpectFailedBinding(*this, window, "Ошибка инициализации интерфейса ZAL_INTERFACE");
    // The call was made and failed. The version is not asked for, and the interface is not
    // released, as there is none.
    EXPECT_EQ(Calls(), Lines{"GetZALInterface"});
}

// A library that reports success but hands back no interface, or one without
// its table: the interface failure, and nothing to release at close.
using NoInterfaceDouble = Workbench;
TEST_F(NoInterfaceDouble, InterfaceFailed) {
    Open();
    ExpectFailedBinding(*this, window, "Ошибка инициализации интерфейса ZAL_INTERFACE");
    EXPECT_EQ(Calls(), Lines{"GetZALInterface"});
}

using NullTableDouble = Workbench;
TEST_F(NullTableDouble, InterfaceFailed) {
    Open();
    ExpectFailedBinding(*this, window, "Ошибка инициализации интерфейса ZAL_INTERFACE");
    EXPECT_EQ(Calls(), Lines{"GetZALInterface"});
}

using FreeFailsDouble = Workbench;
// The line is written while the window closes and does not stop it. The session is emptied all the
// same, so nothing refers to the interface or the library any more.
TEST_F(FreeFailsDouble, AReleaseFailureIsLoggedAsTheWindowCloses) {
    Open();
    Click();
    const Lines before = Utf8(*IDEForm->Log->Lines);
    IDEForm->Close();
    EXPECT_TRUE(window->closed);
    Lines after = before;
    after.push_back("Ошибка освобождения интерфейса ZAL_INTERFACE");
    EXPECT_EQ(Utf8(*IDEForm->Log->Lines), after);
    EXPECT_EQ(Session.instance, nullptr);
    EXPECT_EQ(Session.library, nullptr);
}

// --- texts the interpreter may return ----------------------------------------------

// Null and empty texts alike: an empty version, result and log, bare headings.
void ExpectEmptyTexts(Workbench& test, fake::Window* window) {
    EXPECT_EQ(Utf8(*IDEForm->Log->Lines), Lines{" DLL version "});
    test.Type(u"x");
    window->Click("Run");
    EXPECT_TRUE(IDEForm->Result->GetText().empty());
    // The version line was there before the click. An empty log replaces it with nothing, not with
    // an empty entry.
    EXPECT_EQ(IDEForm->Log->Lines->Count(), 0u);
    EXPECT_EQ(Utf8(*IDEForm->Stacks->Lines),
              (Lines{"Var stack:", "Param stack:", "Object stack:", "Function stack:"}));
}

using NullTextsDouble = Workbench;
// A null must be read as an empty text at each of the places where the interpreter hands one over;
// the expectations are the same as for empty texts below.
TEST_F(NullTextsDouble, NullTextsAreEmpty) {
    Open();
    ExpectEmptyTexts(*this, window);
}

using EmptyTextsDouble = Workbench;
TEST_F(EmptyTextsDouble, EmptyTexts) {
    Open();
    ExpectEmptyTexts(*this, window);
}

using ForeignTextsDouble = Workbench;
TEST_F(ForeignTextsDouble, TextsAreCopiedUnchanged) {
    Open();
    // The text has letters of several scripts, a character of two units and, near its end, half of
    // such a pair. That half is not valid Unicode and would not survive a way through UTF-8, so
    // the texts are compared as wide strings.
    const text::WideString foreign =
        u"Zal \u0417\u0430\u043b \u00f1 \u4e2d\u6587 \U0001F600 \xD800!";
    EXPECT_EQ((*IDEForm->Log->Lines)[0], u" DLL version " + foreign);
    Click();
    EXPECT_EQ(IDEForm->Result->GetText(), foreign);
    EXPECT_EQ((*IDEForm->Log->Lines)[0], foreign);
    // Headings stand at 0, 2, 4 and 6 with one entry after each, so 7 is the listing of the
    // function stack, the last one fetched.
    EXPECT_EQ((*IDEForm->Stacks->Lines)[7], foreign);
}

// --- the framework, no library needed ---------------------------------------------

TEST(Framework, HandlersAreGuarded) {
    // Guard wraps a handler and the second pair of parentheses calls the result. An exception does
    // not get out: it becomes an error on the display. Only the program's own exception type gives
    // a message; a thrown number leaves it empty. A handler that does not throw shows nothing,
    // hence two errors from three calls.
    std::vector<fake::Error> errors;
    TApplication application(std::make_unique<fake::App>(&errors));
    application.Guard([] { throw Exception(u"\u0417 failed"); })();
    application.Guard([] { throw 42; })();
    application.Guard([] {})();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].message, "\xD0\x97 failed");
    EXPECT_EQ(errors[1].message, "");
    EXPECT_EQ(errors[1].title, "zalbench");
}

// A form with an empty style and no controls, so that closing can be tested without the library.
class PlainForm : public TForm {
public:
    explicit PlainForm(TApplication* owner) : TForm(owner, {}) {}
};

// OnClose gets the action caHide and may change it. With caHide or caFree the window closes, with
// caNone it stays. If the handler throws, the window stays too, and the exception goes to the
// error display.
TEST(Framework, CloseActionDecides) {
    std::vector<fake::Error> errors;
    TApplication application(std::make_unique<fake::App>(&errors));
    PlainForm* form = nullptr;
    application.CreateForm(form);
    auto* window = static_cast<fake::App&>(application.Toolkit()).windows.at(0);
    const struct {
        TCloseAction action;
        bool fails, closes;
    } cases[] = {
        {TCloseAction::caHide, false, true},
        {TCloseAction::caFree, false, true},
        {TCloseAction::caNone, false, false},
        {TCloseAction::caHide, true, false},
    };
    for (const auto& c : cases) {
        form->OnClose = [&](TObject* sender, TCloseAction& action) {
            EXPECT_EQ(sender, form);
            EXPECT_EQ(action, TCloseAction::caHide);
            if (c.fails) throw Exception(u"no");
            action = c.action;
        };
        form->Close();
        // The fake sets this flag anew at each Close, so a row that must stay open is not misled
        // by the rows that closed before it.
        EXPECT_EQ(window->closed, c.closes);
    }
    // One row throws, and the other three must not add an error.
    EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
