// The window tests (window_test.h). Scripts through the common dialogs, unsaved changes, recovery
// copies.
#include "tests/winbench/window_test.h"

using namespace winbench_test;

namespace {

TEST_F(Workbench, ScriptsOpenAndSaveThroughTheCommonDialogs) {
    UseDouble("recording");
    WriteFile(dir.path() / "cyrillic.es", "var \xD0\xB6 = 1;\nprint(\xD0\xB6);\n");
    WriteFile(dir.path() / "bom.js",
              "\xEF\xBB\xBF"
              "a\r\nb");
    WriteFile(dir.path() / "latin1.es", "caf\xE9");
    const auto in = [&](const std::string& name) { return WindowsPath(dir.path() / name); };
    // The same as the driver types it, backslashes escaped.
    const auto typed = [&](const std::string& name) {
        std::string escaped;
        for (const char c : in(name))
            escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
        return escaped;
    };
    const Report report = Drive(
        // No file yet: Ctrl+S asks; the name gets ".es".
        "start zalbench.exe\ntype typed\\nline\nkeys Ctrl+S\ndialog\ntype " + typed("saved") +
            "\nkeys Enter\nnodialog\n"
            // Opened through the dialog: LF ends, a byte-order mark, not UTF-8.
            "keys Ctrl+O\ndialog\ntype " +
            typed("cyrillic.es") + "\nkeys Enter\nread Text\nfocus\nkeys Ctrl+O\ndialog\ntype " +
            typed("bom.js") + "\nkeys Enter\nread Text\nkeys Ctrl+O\ndialog\ntype " +
            typed("latin1.es") +
            "\nkeys Enter\nread Text\n"
            // Ctrl+S writes back to the file opened, without a dialog.
            "type c\nkeys Ctrl+S\nnodialog\n"
            // Ctrl+Shift+S asks.
            "keys Ctrl+Shift+S\ndialog\ntype " +
            typed("copy") +
            "\nkeys Enter\nnodialog\n"
            // A file that cannot be replaced: the old one stays.
            "attrib " +
            in("copy.es") + " R\ntype d\nkeys Ctrl+S\nattrib " + in("copy.es") +
            " -\n"
            // Dropped, over the unsaved "d": a missing file, then one that
            // opens; Ctrl+Z does not bring the other script back.
            "hook " +
            WindowsPath(kHook) + "\ndrop " + in("gone.es") +
            "\nanswer Don't Save\nread Text\ndrop " + in("cyrillic.es") +
            "\nanswer Don't Save\nread Text\nkeys Ctrl+Z\nread Text\nread Log\nclose\n",
        {{"WINBENCH_DROP", in("drop.txt")}});
    const std::vector<std::string> dialogs = {"Save As", "(none)", "Open",    "Open",
                                              "Open",    "(none)", "Save As", "(none)"};
    EXPECT_EQ(report.All("dialog"), dialogs);
    EXPECT_EQ(ReadFile(dir.path() / "saved.es"), "typed\r\nline");
    EXPECT_EQ(report("Text", 0), "var \xD0\xB6 = 1;\r\nprint(\xD0\xB6);\r\n");
    EXPECT_EQ(report("focus"), "Text");
    EXPECT_EQ(report("Text", 1), "a\r\nb");
    EXPECT_EQ(report("Text", 2), "a\r\nb");  // latin1.es refused
    // Written back in the form they came in: the byte-order mark kept.
    EXPECT_EQ(ReadFile(dir.path() / "bom.js"),
              "\xEF\xBB\xBF"
              "ca\r\nb");
    EXPECT_EQ(ReadFile(dir.path() / "copy.es"),
              "\xEF\xBB\xBF"
              "ca\r\nb");
    EXPECT_EQ(report("Text", 3), "cda\r\nb");  // gone.es refused
    EXPECT_EQ(report("Text", 4), "var \xD0\xB6 = 1;\r\nprint(\xD0\xB6);\r\n");
    EXPECT_EQ(report("Text", 5), "var \xD0\xB6 = 1;\r\nprint(\xD0\xB6);\r\n");
    const std::string question = "Save changes to copy.es?";
    EXPECT_EQ(report.All("question"), (std::vector<std::string>{question, question}));
    const std::string log = report("Log");
    for (const std::string& line : {
             "Saved \"" + in("saved.es") + "\"",
             "Opened \"" + in("cyrillic.es") + "\"",
             "Cannot open \"" + in("latin1.es") + "\": not UTF-8 text (byte 0xE9 at offset 3)",
             "Saved \"" + in("bom.js") + "\"",
             "Saved \"" + in("copy.es") + "\"",
             "Cannot save \"" + in("copy.es") + "\": Access denied",
             "Cannot open \"" + in("gone.es") + "\": ",
         }) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    EXPECT_EQ(report("exit"), "0");
}

TEST_F(Workbench, UnsavedChangesAreAskedForAndSurviveAKilledWindow) {
    UseDouble("recording");
    const Report report = Drive(
        "start zalbench.exe\ntype one\\ntwo\nclose Cancel\nread Text\n"
        // Ended during (here: after) a run: the next start gives it back.
        "keys F5\nread Log\nkill\nstart zalbench.exe\nread Text\nread Log\n"
        // Ctrl+N asks; Don't Save empties Text; then the window closes at once.
        // (The keys wait for the new window to have the keyboard: with no
        // window manager, the killed window's focus goes nowhere at first.)
        "focus\nkeys Ctrl+N\nanswer Don't Save\nread Text\nclose\n");
    EXPECT_EQ(report.All("question"),
              (std::vector<std::string>{"Save changes to Untitled?", "Save changes to Untitled?"}));
    EXPECT_EQ(report.All("exit"), (std::vector<std::string>{"open", "killed", "0"}));
    EXPECT_EQ(report("Text", 0), "one\r\ntwo");
    EXPECT_EQ(report("Text", 1), "one\r\ntwo");
    EXPECT_NE(report("Log", 1).find("\r\nRecovered the unsaved script copied at 20"),
              std::string::npos)
        << report("Log");
    EXPECT_EQ(report("Text", 2), "");
    EXPECT_FALSE(fs::exists(dir.path() / "state" / "zalbench" / "recovery-1.es"));
}

TEST_F(Workbench, TwoWindowsKeepTheirOwnCopiesAndAKilledOnesComesBack) {
    UseDouble("recording");
    const fs::path copies = dir.path() / "state" / "zalbench";
    const Report report = Drive(
        // A: typed, never run; its copy is written once typing pauses.
        "start zalbench.exe\ntype typed in a\nsleep 4\n"
        // B, while A lives: it takes nothing of A's, so its close asks
        // nothing and A's copy stays.
        "start zalbench.exe\nread Text\nread Log\nclose\n"
        // A killed, C gives its script back.
        "use 1\nkill\nstart zalbench.exe\nread Text\nread Log\n"
        // C types: the copy it took over is its own, and follows.
        "type +\nsleep 4\n");
    EXPECT_EQ(report.All("exit"), (std::vector<std::string>{"0", "killed"}));
    EXPECT_EQ(report("Text", 0), "");
    EXPECT_EQ(report("Log", 0).find("Recovered"), std::string::npos) << report("Log", 0);
    EXPECT_EQ(report("Text", 1), "typed in a");
    EXPECT_NE(report("Log", 1).find("\r\nRecovered the unsaved script copied at 20"),
              std::string::npos)
        << report("Log", 1);
    EXPECT_EQ(ReadFile(copies / "recovery-1.es"), "+typed in a");
    EXPECT_FALSE(fs::exists(copies / "recovery-2.es"));
}

}  // namespace
