// The form's tests (form_test.h). The recovery copy: written while typing pauses and before a run,
// given back after a window was ended, removed on a save or a close.
#include "tests/workbench/form_test.h"

using namespace form_test;

namespace {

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

}  // namespace
