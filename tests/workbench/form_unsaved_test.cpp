// The form's tests (form_test.h). Nothing unsaved is lost: the questions before the script goes,
// Ctrl+G and the Log lines that lead to the script.
#include "tests/workbench/form_test.h"

using namespace form_test;

namespace {

// --- nothing unsaved is lost ----------------------------------------------------

using toolkit::SaveAnswer;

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
    EXPECT_EQ(Text().undoClears, 2);
    IDEForm->Close();
    EXPECT_TRUE(window->closed);
    EXPECT_TRUE(window->questions.empty());
}

// Each way of letting Text go, with unsaved changes in it.
struct Leaving {
    const char* how;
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
        window->answers.clear();
        window->saveAnswers.push_back(SaveAnswer::Cancel);
        way.act(*this, *window, Path("next.es"));
        EXPECT_EQ(window->questions.back(), "Save changes to current.es?");
        EXPECT_EQ(Script(), "changed");
        EXPECT_EQ(text::ToUtf8(IDEForm->FileName), Path("current.es"));
        EXPECT_FALSE(window->closed);
        EXPECT_EQ(events().back(), "focus Text");
    }
    EXPECT_EQ(window->questions.size(), ways.size());
    EXPECT_EQ(window->dialogs.size(), 1u);  // the first open's only
    EXPECT_EQ(ReadFile(Path("current.es")), "current\n");
}

TEST_F(Unsaved, DontSaveLetsTheChangesGoAndSaveKeepsThem) {
    for (const SaveAnswer answer : {SaveAnswer::DontSave, SaveAnswer::Save}) {
        for (const Leaving& way : ways) {
            const bool save = answer == SaveAnswer::Save;
            SCOPED_TRACE(std::string(way.how) + (save ? ", Save" : ", Don't Save"));
            // Each time from current.es with a change.
            window->closed = false;
            WriteFile(Path("current.es"), "current\n");
            Choose(Path("current.es"));
            window->saveAnswers = {SaveAnswer::DontSave};
            CtrlO();
            Type(u"changed");
            window->saveAnswers = {answer};
            way.act(*this, *window, Path("next.es"));
            EXPECT_EQ(ReadFile(Path("current.es")), save ? "changed" : "current\n");
            if (std::string(way.how) == "close") {
                EXPECT_TRUE(window->closed);
                // Open again for the next round.
                application.reset();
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

TEST_F(Unsaved, ASaveThatFailsOrIsCancelledKeepsTheWindowOpen) {
    // With no file: Save asks for one; a cancelled dialog keeps everything.
    window->saveAnswers = {SaveAnswer::DontSave};
    EXPECT_TRUE(window->Press(toolkit::Key::N, true));
    Type(u"new script");
    window->saveAnswers = {SaveAnswer::Save};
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
        CtrlS();  // No: the other program's text stays
        EXPECT_EQ(window->questions.back(),
                  "a.es was changed by another program since it was opened or saved here. "
                  "Overwrite it with the script?");
        EXPECT_EQ(ReadFile(Path("a.es")), outside);
        EXPECT_EQ(LastLog(), "Not saved, changed by another program: \"" + Path("a.es") + "\"");
        window->yesNoAnswers.push_back(true);
        CtrlS();
        EXPECT_EQ(ReadFile(Path("a.es")), "mine again");
        const size_t asked = window->questions.size();
        CtrlS();  // saved by us since: no question
        EXPECT_EQ(window->questions.size(), asked);
    }
    // A file that is gone is written anew without a question.
    fs::remove(Path("a.es"));
    const size_t asked = window->questions.size();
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
            EXPECT_TRUE(events().empty());
        } else {
            EXPECT_EQ(Text().caretLine, c.goesTo - 1);
            EXPECT_EQ(events().back(), "focus Text");
        }
    }
}

}  // namespace
