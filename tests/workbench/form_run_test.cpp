// The form's tests (form_test.h). The form on the recording double, and as a user drives it: the
// run, the listings, the layout.
#include "tests/workbench/form_test.h"

using namespace form_test;

namespace {

// --- the recording double ---------------------------------------------------

using RecordingDouble = Workbench;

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

TEST_F(RecordingDouble, BindingWritesTheVersion) {
    Answer("GetVersion", "1.0 \xD0\x97\xD0\xB0\xD0\xBB");
    Open();
    EXPECT_EQ(Utf8(*IDEForm->Log->Lines), Lines{" DLL version 1.0 \xD0\x97\xD0\xB0\xD0\xBB"});
    EXPECT_EQ(Calls(), (Lines{"GetZALInterface", "GetVersion()"}));
}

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
    EXPECT_EQ(IDEForm->Stacks->Lines->Count(), 8u);
    EXPECT_EQ(window->memos.at("Stacks")->shown.size(), 8u);
}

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
        Click();
        // The pane fails once, on the interpreter's text (for Stacks, the
        // parameter listing, the fourth update after its clear).
        int updates = 0;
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
        EXPECT_EQ(window->memos.at("Log")->shown.size(), c.log.size());
        EXPECT_EQ(Utf8(*IDEForm->Stacks->Lines), c.stacks);
        EXPECT_EQ(ClickCalls().back(), "GetFunctionStack()");
    }
    EXPECT_TRUE(errors.empty());
}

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
        const size_t before = Calls().size();
        way.act();
        // Under the busy cursor (Text read for the recovery copy, then for
        // the run), then the focus back in Text.
        EXPECT_EQ(events, (Lines{"busy", "read Text", "read Text", "not busy", "focus Text"}))
            << way.how;
        Lines calls = Calls();
        calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(before));
        EXPECT_EQ(calls.size(), 1 + kAfterRun.size()) << way.how;
        EXPECT_EQ(calls.at(0), "RunText(\"k\", \"\", 1)") << way.how;
    }
    // Enter alone stays the editor's; Ctrl+F5 is nothing.
    EXPECT_FALSE(window->Press(toolkit::Key::Enter, false));
    EXPECT_FALSE(window->Press(toolkit::Key::F5, true));
}

TEST_F(RecordingDouble, AFailedRunStillEndsBusyAndGivesTheFocusBack) {
    Open();
    auto& events = static_cast<fake::App&>(Application->Toolkit()).events;
    window->memos.at("Log")->beforeAppend = [] { throw std::runtime_error("not ours"); };
    events.clear();
    Click();
    EXPECT_EQ(events, (Lines{"busy", "read Text", "read Text", "not busy", "focus Text"}));
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(RecordingDouble, ControlsFollowTheWindowSize) {
    Open();
    using B = toolkit::Bounds;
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
        EXPECT_EQ(IDEForm->ClientWidth(), size.width);
        EXPECT_EQ(IDEForm->ClientHeight(), size.height);
        const char* names[] = {"Text", "Run", "Result", "Log", "Stacks"};
        for (size_t i = 0; i < std::size(names); ++i) {
            EXPECT_EQ(window->ControlNamed(names[i]).bounds, size.bounds[i])
                << names[i] << " at " << size.width << " x " << size.height;
        }
    }
}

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
                    const bool apart = a.left + a.width <= b.left || b.left + b.width <= a.left ||
                                       a.top + a.height <= b.top || b.top + b.height <= a.top;
                    EXPECT_TRUE(apart) << i << " and " << j << " at " << where;
                }
            }
            // Run and Result keep their heights, under Text; Log under them.
            EXPECT_EQ(at.Run.height, 25) << where;
            EXPECT_EQ(at.Result.height, 21) << where;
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

}  // namespace
