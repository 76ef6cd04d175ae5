// The form's tests (form_test.h). The script as a file: open, save, their dialogs and their
// failures.
#include "tests/workbench/form_test.h"

using namespace form_test;

namespace {

// --- the script as a file -----------------------------------------------------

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
    WriteFile(Path("binary.es"), std::string("ab\0c", 4));
    WriteFile(Path("large.es"), std::string(script_files::kSizeLimit + 1, 'x'));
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
    IDEForm->FileName = u"before.es";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (!c.bytes.empty()) WriteFile(Path(c.file), c.bytes);
        const Lines before = LogLines();
        Choose(Path(c.file));
        CtrlO();
        EXPECT_EQ(Script(), "typed before");
        EXPECT_EQ(Text().sets, 0);
        EXPECT_EQ(IDEForm->FileName, u"before.es");
        Lines expected = before;
        expected.push_back("Cannot open \"" + Path(c.file) + "\": " + c.why);
        EXPECT_EQ(LogLines(), expected);
    }
}

TEST_F(Editor, AFileTheControlCannotHoldLeavesTextAsItWas) {
    WriteFile(Path("huge.es"), "many lines");
    Text().beforeSet = [] { throw std::bad_alloc(); };
    IDEForm->FileName = u"before.es";
    Choose(Path("huge.es"));
    CtrlO();
    EXPECT_EQ(Script(), "typed before");
    EXPECT_EQ(IDEForm->FileName, u"before.es");
    EXPECT_EQ(LastLog(), "Cannot open \"" + Path("huge.es") + "\": not enough memory to show it");
    EXPECT_TRUE(errors.empty());
}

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
    Type(Text().typed + u"three");
    CtrlS();
    EXPECT_EQ(window->dialogs.size(), 1u);
    EXPECT_EQ(ReadFile(Path("script.es")), "one\ntwo\nthree");
    EXPECT_EQ(Files(), Lines{"script.es"});  // no temporary file left
}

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
        if (file.mixed.empty()) {
            EXPECT_EQ(ReadFile(Path("script.es")), file.bytes);
        }
        Type(Text().typed + u"c\nd");
        CtrlS();
        EXPECT_EQ(ReadFile(Path("script.es")), file.edited);
        // Saved under another name: the text keeps its form.
        Choose(Path("copy.es"));
        CtrlShiftS();
        EXPECT_EQ(ReadFile(Path("copy.es")), file.edited);
    }
}

TEST_F(Editor, ASaveLargerThanAnOpenTakesIsRefused) {
    WriteFile(Path("big.es"), "old");
    // Within the limit as LF, past it as CR LF.
    const size_t lines = script_files::kSizeLimit / 2;
    WriteFile(Path("lf.es"), std::string(lines, '\n'));
    Choose(Path("lf.es"));
    CtrlO();
    CtrlS();
    EXPECT_EQ(LastLog(), "Saved \"" + Path("lf.es") + "\"");
    Type(text::WideString(lines + 1, u'x') + text::WideString(lines, u'\n'));
    CtrlS();
    EXPECT_EQ(LastLog(), "Cannot save \"" + Path("lf.es") +
                             "\": larger than 16777216 bytes, the most "
                             "that can be opened");
    EXPECT_EQ(ReadFile(Path("lf.es")).size(), lines);
    EXPECT_EQ(Files(), (Lines{"big.es", "lf.es"}));
}

TEST_F(Editor, AFailedSaveLeavesTheOldFileAndSaysWhyInOneLogLine) {
    WriteFile(Path("old.es"), "old content");
    fs::create_directory(dir.path() / "folder");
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
    Type(text::WideString(5000, u'n'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Lines before = LogLines();
        Choose(c.file);
        if (c.before) c.before();
        CtrlShiftS();
        if (c.after) c.after();
        Lines expected = before;
        expected.push_back("Cannot save \"" + c.file + "\": " + c.why);
        EXPECT_EQ(LogLines(), expected);
        EXPECT_TRUE(IDEForm->FileName.empty());
        EXPECT_EQ(ReadFile(Path("old.es")), "old content");
    }
    EXPECT_EQ(Files(), (Lines{"folder", "old.es"}));  // no half-written file left
}

TEST_F(Editor, AReadOnlyFolderOrFileKeepsItsFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    fs::create_directory(dir.path() / "locked");
    WriteFile(Path("locked/old.es"), "old");
    fs::permissions(dir.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    Choose(Path("locked/old.es"));
    CtrlShiftS();
    fs::permissions(dir.path() / "locked", fs::perms::owner_all);
    EXPECT_EQ(LastLog(), "Cannot save \"" + Path("locked/old.es") + "\": Permission denied");
    EXPECT_EQ(ReadFile(Path("locked/old.es")), "old");
    // A read-only file in a folder open to the user stays as it was too.
    WriteFile(Path("read-only.es"), "old");
    fs::permissions(dir.path() / "read-only.es", fs::perms::owner_read);
    Choose(Path("read-only.es"));
    CtrlShiftS();
    EXPECT_EQ(LastLog(), "Cannot save \"" + Path("read-only.es") + "\": Permission denied");
    EXPECT_EQ(ReadFile(Path("read-only.es")), "old");
}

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

}  // namespace
