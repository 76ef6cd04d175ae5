// The script document without a window or a toolkit: when the script holds
// unsaved changes, what the file is shown by and asked about, what a save
// over the file asks first (with stamps of a real file), and what the
// recovery record keeps of the file.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/file_stamp.h"
#include "tests/support/process.h"
#include "workbench/script_document.h"

using testing_support::TempDir;
using testing_support::WriteFile;
using Overwrite = ScriptDocument::Overwrite;

namespace {

text::WideString W(const char* utf8) { return text::FromUtf8(utf8); }

TEST(ScriptDocument, TheTextIsReadOnlyWhenItsLengthIsTheSavedOnes) {
    ScriptDocument document;
    document.Saved(W("print(1)"), W("s.es"));
    int reads = 0;
    const auto reading = [&reads](const char* text) {
        return [&reads, text] {
            ++reads;
            return W(text);
        };
    };
    EXPECT_TRUE(document.DiffersFrom(9, reading("print(12)")));
    EXPECT_EQ(reads, 0);
    EXPECT_FALSE(document.DiffersFrom(8, reading("print(1)")));
    EXPECT_TRUE(document.DiffersFrom(8, reading("print(2)")));
    EXPECT_EQ(reads, 2);
}

TEST(ScriptDocument, TheFileIsShownByItsBareNameOrAsUntitled) {
    const struct {
        const char* fileName;
        const char* caption;
        const char* hint;
        const char* question;
    } cases[] = {
        {"", "Untitled *", "Not saved to a file yet", "Save changes to Untitled?"},
        {"/home/user/s.es", "s.es *", "/home/user/s.es", "Save changes to s.es?"},
        {"C:\\Scripts\\s.es", "s.es *", "C:\\Scripts\\s.es", "Save changes to s.es?"},
        {"bare.js", "bare.js *", "bare.js", "Save changes to bare.js?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        ScriptDocument document;
        document.Saved(text::WideString(), W(c.fileName));
        EXPECT_EQ(text::ToUtf8(document.StatusCaption(true)), c.caption);
        EXPECT_EQ(document.StatusCaption(false) + W(" *"), W(c.caption));
        EXPECT_EQ(text::ToUtf8(text::WideString(document.StatusHint())), c.hint);
        EXPECT_EQ(text::ToUtf8(document.SaveQuestion()), c.question);
    }
}

TEST(ScriptDocument, ASaveAsksFirstOnlyWhenTheFileChangedOrTheScriptCameBackUnknown) {
    TempDir dir;
    const auto file = dir.path() / "s.es";
    WriteFile(file, "print(1)\n");
    const text::WideString name = text::FromUtf8(file.string());
    const std::optional<file_stamp::Stamp> opened = file_stamp::Of(name);
    ASSERT_TRUE(opened);
    WriteFile(file, "print(22)\n");
    const std::optional<file_stamp::Stamp> changed = file_stamp::Of(name);
    ASSERT_TRUE(changed);
    ASSERT_NE(*opened, *changed);

    ScriptDocument document;
    document.Saved(W("print(1)\r\n"), name);
    document.Opened(script_files::Form{}, opened);
    EXPECT_EQ(document.BeforeSave(opened), Overwrite::Write);
    EXPECT_EQ(document.BeforeSave(changed), Overwrite::AskChanged);
    // A file gone since is written again without asking.
    EXPECT_EQ(document.BeforeSave(std::nullopt), Overwrite::Write);
    EXPECT_EQ(text::ToUtf8(document.OverwriteQuestion(Overwrite::AskChanged)),
              "s.es was changed by another program since it was opened or saved here. "
              "Overwrite it with the script?");
    // The file's stamp as it was unknown: any file there is asked about.
    document.Recovered({name, std::nullopt, script_files::Form{}, recovery::Ask::Stamp});
    EXPECT_EQ(document.BeforeSave(opened), Overwrite::AskChanged);
    EXPECT_EQ(document.BeforeSave(std::nullopt), Overwrite::Write);
    // A script that was not text: asked about in any case.
    document.Recovered({name, opened, script_files::Form{}, recovery::Ask::NotText});
    EXPECT_EQ(document.BeforeSave(opened), Overwrite::AskNotText);
    EXPECT_EQ(document.BeforeSave(std::nullopt), Overwrite::AskNotText);
    EXPECT_EQ(text::ToUtf8(document.OverwriteQuestion(Overwrite::AskNotText)),
              "The recovered script was not UTF-8 text: what did not read shows as \xEF\xBF\xBD. "
              "Overwrite s.es with it?");
    // Once saved, nothing is asked until the file changes again.
    document.Saved(W("x"), name);
    document.FileStamp = changed;
    EXPECT_EQ(document.BeforeSave(changed), Overwrite::Write);
}

TEST(ScriptDocument, TheRecoveryRecordKeepsTheFileItsFormAndWhatASaveAsks) {
    const script_files::Form crLfWithMark{.lineEnd = script_files::LineEnd::CrLf,
                                          .byteOrderMark = true};
    const file_stamp::Stamp stamp{.device = 1, .identity = 2, .size = 3, .modified = 4};
    ScriptDocument document;
    document.Recovered({W("/s.es"), stamp, crLfWithMark, recovery::Ask::Stamp});
    EXPECT_EQ(document.FileName, W("/s.es"));
    EXPECT_EQ(document.FileStamp, stamp);
    EXPECT_EQ(document.FileForm, crLfWithMark);
    const recovery::Origin kept = document.Origin();
    EXPECT_EQ(kept.fileName, W("/s.es"));
    EXPECT_EQ(kept.stamp, stamp);
    EXPECT_EQ(kept.form, crLfWithMark);
    EXPECT_EQ(kept.ask, recovery::Ask::Stamp);
    // A save keeps the file's form and forgets the question.
    document.Saved(W("x"), W("/t.es"));
    EXPECT_EQ(document.Origin().ask, recovery::Ask::No);
    EXPECT_FALSE(document.Origin().stamp);
    EXPECT_EQ(document.Origin().form, crLfWithMark);
    // An open takes the file's form, its mixed line ends written as one.
    script_files::Form mixed{.lineEnd = script_files::LineEnd::Cr, .mixed = true};
    document.Opened(mixed, stamp);
    EXPECT_EQ(document.FileForm, (script_files::Form{.lineEnd = script_files::LineEnd::Cr}));
    EXPECT_EQ(document.FileStamp, stamp);
    // New: nothing saved, no file, a new file's form.
    document.Emptied();
    EXPECT_TRUE(document.FileName.empty());
    EXPECT_TRUE(document.SavedText.empty());
    EXPECT_FALSE(document.FileStamp);
    EXPECT_EQ(document.FileForm, script_files::NewFileForm());
}

}  // namespace
