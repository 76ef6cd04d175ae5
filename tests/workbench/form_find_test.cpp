// The form's tests (form_test.h). Finding the way in a script: find, replace, the status line.
#include "tests/workbench/form_test.h"

using namespace form_test;

namespace {

// --- finding the way in a script -----------------------------------------------

TEST(Find, MatchesDownUpWrappingWholeWordsAndCase) {
    const std::u16string text = u"one Two two\r\ntwofold two";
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
    EXPECT_EQ(replaced.count, 4u);
    EXPECT_EQ(find::ReplaceAll(u"aaaa", u"aa", u"a", {}).text, u"aa");
    EXPECT_EQ(find::ReplaceAll(text, u"two", u"2", {.matchCase = true, .wholeWord = true}).text,
              u"one Two 2\r\ntwofold 2");
}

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
    Ask(Action::FindNext, u"delta");
    EXPECT_EQ(Selected(Text()), "BETA at 24");
    EXPECT_EQ(events(), (Lines{"read Text", "beep"}));
    EXPECT_EQ(Status(), "Text  Ln 3, Col 5, 4 selected    Cannot find \"delta\"");
    // In the pane that has the focus, read-only or not.
    fake::Memo& log = *window->memos.at("Log");
    log.typed = u"one\r\ntwo";
    log.Enter();
    EXPECT_TRUE(window->Press(toolkit::Key::F, true));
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

}  // namespace
